/*
 * Runs a program as a child process, feeds it input and collects its output, errors and exit
 * status within a time limit. Arguments and environment are built before the fork, leaving the
 * child only to connect its streams, change directory and exec. The parent then moves data over
 * three pipes in one poll loop until both output pipes close or time runs out, and finally reaps
 * the child.
 */
#include "support/run_program.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace lorvane::testing {

namespace {

// An override with a value replaces or adds the variable; one without a value removes it.
std::vector<std::string> child_environment(
    const std::map<std::string, std::optional<std::string>>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    auto name = entry.substr(0, entry.find('='));
    // A built program run by a test never opens a window unless the test asks for a display.
    const bool display =
        name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM";
    if (!overrides.count(name) && !display) env.push_back(entry);
  }
  for (const auto& [name, value] : overrides)
    if (value) env.push_back(name + "=" + *value);
  return env;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged until execve.
// The closing null ends the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// An fd of -1 means closed, so closing twice is harmless and the destructor closes whatever is
// left.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    // Close-on-exec drops the child's original descriptors at execve, while the dup2 copies stay
    // open. Otherwise the child would hold the write end of its own input and never see its end.
    if (pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (fd[0] >= 0) ::close(fd[0]);
    fd[0] = -1;
  }
  void close_write() {
    if (fd[1] >= 0) ::close(fd[1]);
    fd[1] = -1;
  }
};

}  // namespace

std::vector<std::string> ProgramResult::lines() const {
  return lines_of(output);
}

ProgramResult run_program(const std::filesystem::path& program,
                          const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env_text = child_environment(options.env);
  auto argv = pointers(argv_text);
  auto envp = pointers(env_text);
  const std::string cwd = options.working_directory.string();

  // A child that exits before reading its input must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  Pipe in, out, err;
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in.fd[0], 0);
    dup2(out.fd[1], 1);
    dup2(err.fd[1], 2);
    // _exit skips the exit handlers and stdio buffers copied from the parent. Status 126 means the
    // directory change failed, 127 that the program could not be started.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // If the parent kept the write ends of the output pipes, its reads would never reach end of
  // file.
  in.close_read();
  out.close_write();
  err.close_write();

  ProgramResult result;
  std::size_t written = 0;
  if (options.input.empty()) in.close_write();
  const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    // poll ignores negative descriptors, so closed pipes can stay in the array. The zeroed revents
    // make an interrupted poll pass through to the next round.
    pollfd fds[3] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}, {in.fd[1], POLLOUT, 0}};
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.output : result.errors).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        (i == 0 ? out : err).close_read();
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in.fd[1], options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A partial write resumes from written on a later round; a failed one, such as when the
      // child has closed its input, ends the feeding.
      if (n < 0 || written == options.input.size()) in.close_write();
    }
  }
  in.close_write();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child that timed out or was ended by a signal leaves exit_status at its initial value.
  if (!result.timed_out && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

}  // namespace lorvane::testing
