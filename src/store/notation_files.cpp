// Whole-file reading and the safe replacement of files: the new content goes into a temporary
// file in the same folder, is flushed to disk and then renamed over the old file, so that a
// failure at any step leaves the old file as it was and no partial file behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "store/notation.h"

namespace lorvane {

namespace {

ReadResult file_error(const std::filesystem::path& file, std::string problem) {
  ReadResult result;
  ReadError error;
  error.problem = std::move(problem);
  error.file = file.string();
  result.error = std::move(error);
  return result;
}

ReadResult read_whole_file(const std::filesystem::path& file, bool as_block) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return file_error(file, "file does not exist");
  if (std::filesystem::is_directory(file, ec)) return file_error(file, "is a folder, not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) return file_error(file, std::string("cannot open file: ") + std::strerror(errno));
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return file_error(file, "cannot read file");
  ReadResult result = as_block ? read_as_block(content.str()) : read(content.str());
  if (result.error) result.error->file = file.string();
  return result;
}

ErrorValue write_error(const std::filesystem::path& file, const char* step, int error_number) {
  return make_error("Cannot write file " + file.string() + " (" + step +
                    "): " + std::strerror(error_number));
}

std::string random_suffix() {
  std::random_device device;
  std::uint64_t bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(bits));
  return buffer;
}

// Writes all of the text to the descriptor; false with errno set on failure.
bool write_all(int fd, std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ReadResult read_file(const std::filesystem::path& file) {
  return read_whole_file(file, false);
}
ReadResult read_file_as_block(const std::filesystem::path& file) {
  return read_whole_file(file, true);
}

MaybeError write_file_atomically(const std::filesystem::path& file, std::string_view text,
                                 bool owner_only, bool sync_parent) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = folder / ("." + file.filename().string() + ".tmp-" + random_suffix());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) return write_error(file, "create", errno);
  }
  if (fd < 0) return write_error(file, "create", EEXIST);

  auto abandon = [&](const char* step) {
    int saved = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return write_error(file, step, saved);
  };

  // The new file keeps the permissions of the one it replaces; owner_only forces 0600.
  struct stat old_status {};
  if (owner_only) {
    if (::fchmod(fd, 0600) != 0) return abandon("chmod");
  } else if (::stat(file.c_str(), &old_status) == 0 && S_ISREG(old_status.st_mode)) {
    if (::fchmod(fd, old_status.st_mode & 07777) != 0) return abandon("chmod");
  }
  if (!write_all(fd, text)) return abandon("write");
  if (::fsync(fd) != 0) return abandon("sync");
  int closing = ::close(fd);
  fd = -1;
  if (closing != 0) return abandon("close");
  if (::rename(temp.c_str(), file.c_str()) != 0) return abandon("rename");

  // Make the rename itself durable; a failure here leaves a complete file either way.
  if (sync_parent) sync_folder(folder);
  return std::nullopt;
}

void sync_folder(const std::filesystem::path& folder) {
  int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
}

MaybeError save(const std::filesystem::path& file, const Value& v) {
  std::string text = v.is_block() ? write_only(v) : write(v);
  if (!text.empty() && text.back() != '\n') text += '\n';
  return write_file_atomically(file, text);
}

}  // namespace lorvane
