// Pieces made on several threads are made once each and taken in their order, and a failure in
// any of them reaches the caller after the threads stopped.
#include "base/parallel_pieces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lorvane {
namespace {

// Making may run on several threads and finish in any order, while taking must follow the piece
// numbers; both callbacks get the slot that carries a piece between them.
TEST(ParallelPieces, PiecesAreTakenInOrderWhateverTheThreads) {
  const struct {
    std::size_t pieces;
    unsigned threads;
  } cases[] = {{0, 4}, {1, 4}, {3, 8}, {200, 1}, {200, 3}, {1000, 8}};
  // The cases include no pieces at all, more threads than pieces, and a single thread.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pieces) + " pieces, " + std::to_string(c.threads) + " threads");
    std::vector<std::string> slots(piece_slots(c.threads));
    std::vector<int> made(c.pieces, 0);
    // The vector has no lock, so this relies on calls of the taking callback never overlapping.
    std::vector<std::string> taken;
    make_pieces_in_order(
        c.pieces, c.threads,
        [&](std::size_t piece, std::size_t slot) {
          // Some pieces are slower, so that later ones are made before them.
          if (piece % 7 == 0) std::this_thread::yield();
          // A plain int is enough while each piece is made once, since different threads then
          // write different elements.
          ++made[piece];
          // Using at() turns a slot number beyond piece_slots(threads) into an exception instead
          // of a stray write.
          slots.at(slot) = "piece " + std::to_string(piece);
        },
        [&](std::size_t piece, std::size_t slot) {
          // Slots are reused, so a slot refilled before its piece was taken would show another
          // piece's number here.
          EXPECT_EQ(slots.at(slot), "piece " + std::to_string(piece));
          taken.push_back(slots[slot]);
        });
    ASSERT_EQ(taken.size(), c.pieces);
    for (std::size_t i = 0; i < c.pieces; ++i) {
      EXPECT_EQ(taken[i], "piece " + std::to_string(i));
      EXPECT_EQ(made[i], 1) << i;
    }

    // With for_each_piece there is no slot and no taking step; only the count per piece is
    // checked, not the order.
    std::vector<std::atomic<int>> done(c.pieces);
    for_each_piece(c.pieces, c.threads, [&](std::size_t piece) { ++done[piece]; });
    for (std::size_t i = 0; i < c.pieces; ++i) EXPECT_EQ(done[i].load(), 1) << i;
  }
}

TEST(ParallelPieces, AFailureInAPieceOrInTakingReachesTheCaller) {
  // One thread and several must report failures alike.
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    std::size_t taken = 0;
    EXPECT_THROW(make_pieces_in_order(
                     100, threads,
                     [](std::size_t piece, std::size_t) {
                       if (piece == 37) throw std::runtime_error("made badly");
                     },
                     [&](std::size_t piece, std::size_t) {
                       // Since pieces are taken in order, the failure of piece 37 bars it and all
                       // later ones, leaving at most pieces 0 to 36, which is 37 calls.
                       EXPECT_LT(piece, 37u);
                       ++taken;
                     }),
                 std::runtime_error);
    // No piece after the failed one was taken.
    EXPECT_LE(taken, 37u);

    // Here making succeeds and the taking callback throws on its first call.
    EXPECT_THROW(make_pieces_in_order(
                     100, threads, [](std::size_t, std::size_t) {},
                     [](std::size_t, std::size_t) { throw std::runtime_error("taken badly"); }),
                 std::runtime_error);

    EXPECT_THROW(for_each_piece(100, threads,
                                [](std::size_t piece) {
                                  if (piece == 60) throw std::runtime_error("worked badly");
                                }),
                 std::runtime_error);
  }
}

}  // namespace
}  // namespace lorvane
