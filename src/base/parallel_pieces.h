// Work on one large document cut into pieces that several threads do at once: in any order, or
// made in any order and taken in their order, so that what they make is what a single thread
// makes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

namespace lorvane {

// Runs work(piece) for every piece in [0, pieces) on up to `threads` threads (the caller's among
// them), each piece once, in no particular order, and returns when all are done. The first
// exception a piece threw is thrown again here once the threads stopped.
void for_each_piece(std::size_t pieces, unsigned threads,
                    const std::function<void(std::size_t piece)>& work);

// [0, size) cut into equal parts of at least `smallest` bytes, at most one per thread (a single
// part for a size below twice `smallest`): one large buffer's work shared out among threads.
class EqualParts {
 public:
  EqualParts(std::size_t size, std::size_t smallest, unsigned threads)
      : size_(size),
        count_(std::max<std::size_t>(1, std::min<std::size_t>(threads, size / smallest))) {}
  std::size_t count() const { return count_; }
  std::size_t begin(std::size_t part) const { return size_ / count_ * part; }
  std::size_t end(std::size_t part) const { return part + 1 == count_ ? size_ : begin(part + 1); }
  std::size_t length(std::size_t part) const { return end(part) - begin(part); }

 private:
  std::size_t size_;
  std::size_t count_;
};

// How many slots make_pieces_in_order uses with `threads` threads: two per thread, so that a
// thread seldom waits for its turn while the caller takes the pieces before.
std::size_t piece_slots(unsigned threads);

// Makes every piece in [0, pieces) on up to `threads` threads beside the caller, make(piece,
// slot), and hands each to take(piece, slot) on the caller's thread in piece order. The slot,
// below piece_slots(threads), names the caller's storage for the piece (a text buffer, say):
// piece i is made only after piece i - piece_slots(threads) of the same slot was taken, so the
// storage held at once stays a few pieces whatever the number of pieces. An exception from
// make or take is thrown again here once the threads stopped; no later piece is taken.
void make_pieces_in_order(std::size_t pieces, unsigned threads,
                          const std::function<void(std::size_t piece, std::size_t slot)>& make,
                          const std::function<void(std::size_t piece, std::size_t slot)>& take);

}  // namespace lorvane
