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

// A temporary file's suffix. The generator is seeded from the system's random source once per
// thread (opening that source per file was a visible cost of a folder run); the process id is
// mixed in, so a forked process that inherited the state still makes names of its own.
std::string random_suffix() {
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    return std::mt19937_64((static_cast<std::uint64_t>(device()) << 32) ^ device());
  }();
  const std::uint64_t bits = generator() ^ (static_cast<std::uint64_t>(::getpid()) << 40);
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
  AtomicFileWriter writer(file, owner_only, sync_parent);
  writer.write(text);
  return writer.commit();
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path file, bool owner_only, bool sync_parent)
    : file_(std::move(file)), owner_only_(owner_only), sync_parent_(sync_parent) {}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool AtomicFileWriter::fail(const char* step) {
  const int saved = errno;
  // An unnamed file stays open: its text is only reachable through the descriptor (read_back).
  if (fd_ >= 0 && !unnamed_) {
    ::close(fd_);
    fd_ = -1;
  }
  failure_ = write_error(file_, step, saved);
  return false;
}

std::filesystem::path AtomicFileWriter::folder() const {
  std::filesystem::path folder = file_.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

std::filesystem::path AtomicFileWriter::temporary_name() const {
  return folder() / ("." + file_.filename().string() + ".tmp-" + random_suffix());
}

bool AtomicFileWriter::open() {
  // An unnamed file is linked in through its /proc entry, which needs /proc mounted; it is open
  // for reading too, so that after a failure its text can be read back (read_back).
  static const bool can_link_unnamed = ::access("/proc/self/fd", X_OK) == 0;
  if (can_link_unnamed)
    fd_ = ::open(folder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, owner_only_ ? 0600 : 0666);
  if (fd_ >= 0) {
    unnamed_ = true;
    if (owner_only_ && ::fchmod(fd_, 0600) != 0) return fail("chmod");
    return true;  // an old file's permissions are taken at commit, when one is there
  }
  // No such files on this file system (or the folder is missing): a named temporary file, whose
  // creation reports the folder's problem.
  return open_named();
}

bool AtomicFileWriter::open_named() {
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temp_ = temporary_name();
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only_ ? 0600 : 0666);
    if (fd_ < 0 && errno != EEXIST) {
      temp_.clear();
      return fail("create");
    }
  }
  if (fd_ < 0) {
    temp_.clear();
    errno = EEXIST;
    return fail("create");
  }
  // The new file keeps the permissions of the one it replaces; owner_only forces 0600.
  struct stat old_status {};
  if (owner_only_) {
    if (::fchmod(fd_, 0600) != 0) return fail("chmod");
  } else if (::stat(file_.c_str(), &old_status) == 0 && S_ISREG(old_status.st_mode)) {
    if (::fchmod(fd_, old_status.st_mode & 07777) != 0) return fail("chmod");
  }
  return true;
}

// Gives the synced unnamed file its name. Where no file has that name it is linked straight in
// (one change of the folder); otherwise it takes the old file's permissions, is linked under a
// temporary name and renamed over the old file, as a named temporary file would be.
bool AtomicFileWriter::place_unnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file_.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno != EEXIST) return fail("rename");
  struct stat old_status {};
  if (!owner_only_ && ::stat(file_.c_str(), &old_status) == 0 && S_ISREG(old_status.st_mode) &&
      ::fchmod(fd_, old_status.st_mode & 07777) != 0)
    return fail("chmod");
  for (int attempt = 0; attempt < 16 && temp_.empty(); ++attempt) {
    temp_ = temporary_name();
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
    const int saved = errno;
    temp_.clear();
    if (saved != EEXIST) {
      errno = saved;
      return fail("rename");
    }
  }
  if (temp_.empty()) {
    errno = EEXIST;
    return fail("rename");
  }
  if (::rename(temp_.c_str(), file_.c_str()) != 0) return fail("rename");
  temp_.clear();
  return true;
}

bool AtomicFileWriter::write(std::string_view piece) {
  if (failure_ || committed_) return false;
  if (fd_ < 0 && !open()) return false;
  if (!write_all(fd_, piece)) return fail("write");
  written_ += piece.size();
  start_writeback();
  return true;
}

void AtomicFileWriter::start_writeback() {
  // A large file's text starts on its way to the disk while the rest of it is made, so the sync
  // at the end waits only for its last part. A hint: where the system refuses it, the sync does
  // all the work as before.
  constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;
  if (written_ - writeback_from_ < kWritebackStep) return;
  (void)::sync_file_range(fd_, static_cast<off_t>(writeback_from_),
                          static_cast<off_t>(written_ - writeback_from_), SYNC_FILE_RANGE_WRITE);
  writeback_from_ = written_;
}

MaybeError AtomicFileWriter::commit() {
  if (!failure_ && fd_ < 0 && !committed_) open();
  if (failure_) return failure_;
  if (committed_) return std::nullopt;
  const auto failed_at = [this](const char* step) {
    fail(step);
    return failure_;
  };
  if (::fsync(fd_) != 0) return failed_at("sync");
  if (unnamed_) {
    if (!place_unnamed()) return failure_;
    committed_ = true;
    // The file is complete and in place; the descriptor's end tells nothing about its text.
    (void)::close(fd_);
    fd_ = -1;
  } else {
    const int closing = ::close(fd_);
    fd_ = -1;
    if (closing != 0) return failed_at("close");
    if (::rename(temp_.c_str(), file_.c_str()) != 0) return failed_at("rename");
    committed_ = true;
  }

  // Make the rename itself durable; a failure here leaves a complete file either way.
  if (sync_parent_) sync_folder(folder());
  return std::nullopt;
}

std::optional<std::string> AtomicFileWriter::read_back(std::size_t bytes) const {
  if (bytes == 0) return std::string();
  if (unnamed_ && fd_ >= 0) {
    std::string text(bytes, '\0');
    std::size_t got = 0;
    while (got < bytes) {
      const ssize_t n = ::pread(fd_, text.data() + got, bytes - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      got += static_cast<std::size_t>(n);
    }
    return text;
  }
  if (temp_.empty()) return std::nullopt;
  std::ifstream in(temp_, std::ios::binary);
  std::string text(bytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(bytes));
  if (!in || static_cast<std::size_t>(in.gcount()) != bytes) return std::nullopt;
  return text;
}

void sync_folder(const std::filesystem::path& folder) {
  const char* name = folder.empty() ? "." : folder.c_str();
  int folder_fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
