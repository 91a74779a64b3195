// Where a text stops being one that may leave the program as it is: at a NUL or at an
// ill-formed UTF-8 sequence. The output mends such text (output/outgoing_text.h); the parse
// asks once per document whether any is there.
#pragma once

#include <cstddef>
#include <string_view>

namespace lorvane {

// Whether the text is well-formed UTF-8 without NUL (needs no mending).
bool is_outgoing_text(std::string_view text);
// The same, a large text looked at in parts on up to `threads` threads.
bool is_outgoing_text(std::string_view text, unsigned threads);

// The first position from `pos` on that holds a NUL or a byte of 0x80 or more; text.size() when
// there is none. Eight bytes at a time over the ASCII runs that make up most values.
std::size_t next_unsafe_byte(std::string_view text, std::size_t pos);

// At text[pos] (a NUL or a byte of 0x80 or more): the length of the well-formed sequence that
// starts there, or 0 when it is ill-formed; then `bad` is the number of bytes one U+FFFD stands
// for (the sequence's longest well-formed beginning, at least one byte).
std::size_t sequence_at(std::string_view text, std::size_t pos, std::size_t& bad);

// From `pos` (a NUL or a byte of 0x80 or more): the end of the run of well-formed sequences
// that starts there, or npos when the run holds a NUL or an ill-formed sequence. Letters of
// other scripts come in runs, so a word of them costs one search, not one per letter.
std::size_t past_sequences(std::string_view text, std::size_t pos);

}  // namespace lorvane
