#include "parser/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "base/parallel_pieces.h"

namespace lorvane {

namespace {

// Files from this size are read in parts when threads are given; each part is at least this
// large, so handing it to a thread costs little against its reading.
constexpr std::size_t kPartsFrom = std::size_t{16} << 20;
constexpr std::size_t kSmallestPart = std::size_t{8} << 20;

// Reads [offset, offset + size) into `into`; the bytes read, fewer at the end of the file or
// at a read error.
std::size_t read_at(int fd, char* into, std::size_t size, std::size_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Takes the pages of [data, data + size) for writing on up to `threads` threads, so that the
// page faults of a large buffer do not all fall on one thread. Only a hint: a kernel without it
// leaves the pages to be taken at the first write.
void take_pages(char* data, std::size_t size, unsigned threads) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  const EqualParts parts(size, kSmallestPart, threads);
  for_each_piece(parts.count(), threads, [&](std::size_t part) {
    // Whole pages from the part's first one on; the page a part starts in may be the last one of
    // the part before, which takes it too.
    const std::uintptr_t from = (first + parts.begin(part)) / page * page;
    const std::uintptr_t to = first + parts.end(part);
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  });
}

// Reads the first `size` bytes of the file into `into` in parts on up to `threads` threads.
// The bytes read up to the first part that came short (the file shrank, or a read failed).
std::size_t read_in_parts(int fd, char* into, std::size_t size, unsigned threads) {
  const EqualParts parts(size, kSmallestPart, threads);
  std::vector<std::size_t> read(parts.count(), 0);
  for_each_piece(parts.count(), threads, [&](std::size_t part) {
    read[part] = read_at(fd, into + parts.begin(part), parts.length(part), parts.begin(part));
  });
  std::size_t filled = 0;
  for (std::size_t part = 0; part < parts.count(); ++part) {
    filled += read[part];
    if (read[part] < parts.length(part)) break;
  }
  return filled;
}

}  // namespace

std::optional<std::string> read_file_bytes(const std::string& path, unsigned threads) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  const bool sized = ::fstat(fd, &status) == 0 && status.st_size >= 0;
  const std::size_t size = sized ? static_cast<std::size_t>(status.st_size) : 0;
  // One byte past the size, to see the end without another call.
  const std::size_t room = sized ? size + 1 : std::size_t{1} << 16;
  const bool in_parts = threads > 1 && sized && S_ISREG(status.st_mode) && size >= kPartsFrom;
  std::string content;
  if (in_parts) {
    content.reserve(room);
    take_pages(content.data(), room, threads);
  }
  content.resize(room, '\0');
  std::size_t filled = 0;
  if (in_parts) {
    filled = read_in_parts(fd, content.data(), size, threads);
    // The rest is read on from where the parts ended; a part that came short ends the bytes.
    if (filled < size || ::lseek(fd, static_cast<off_t>(filled), SEEK_SET) < 0) {
      ::close(fd);
      content.resize(filled);
      return content;
    }
  }
  for (;;) {
    ssize_t n = 0;
    if (filled < content.size()) {
      n = ::read(fd, content.data() + filled, content.size() - filled);
      if (n > 0) filled += static_cast<std::size_t>(n);
    } else {
      char more[std::size_t{1} << 16];
      n = ::read(fd, more, sizeof more);
      if (n > 0) {
        content.append(more, static_cast<std::size_t>(n));
        filled += static_cast<std::size_t>(n);
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end, or a read error: what was read so far, as a stream gives
  }
  ::close(fd);
  content.resize(filled);
  return content;
}

}  // namespace lorvane
