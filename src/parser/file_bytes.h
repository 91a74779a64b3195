// Reading a whole file into memory.
#pragma once

#include <optional>
#include <string>

namespace lorvane {

// The bytes of the file, or nothing when it cannot be opened. Read into one buffer of the size
// the open file has first; whatever it holds past that, when it grew since its size was taken,
// is read on in small pieces, so the buffer is never grown to twice the file. A read error ends
// the bytes where it happened, as a stream gives. With `threads` above 1, a large regular file
// is read in parts on up to that many threads, which also take the buffer's pages.
std::optional<std::string> read_file_bytes(const std::string& path, unsigned threads = 1);

}  // namespace lorvane
