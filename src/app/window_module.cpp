#include "app/window_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/session.h"

namespace lorvane {

namespace {

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::filesystem::path beside_executable() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return kWindowModuleFile;
  return exe.parent_path() / kWindowModuleFile;
}

// Whether the toolkit starts on the environment's display, tried in a child process: where it
// cannot (a DISPLAY that no server answers, an unknown QT_QPA_PLATFORM) the toolkit ends the
// process instead of returning. The child's own messages go nowhere.
bool toolkit_starts(ProbeWindowDisplay probe) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return true;  // no child to try in: let the toolkit try in this process
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    _exit(probe() == 0 ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool display_available() {
  return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY") || is_set("QT_QPA_PLATFORM");
}

ModuleWindowHost::ModuleWindowHost(std::filesystem::path module) : module_(std::move(module)) {}

ModuleWindowHost::~ModuleWindowHost() {
  // The window and the toolkit go before their code does; the module itself stays mapped until
  // the process ends (the toolkit registers exit handlers that point into it).
  window_.reset();
}

bool ModuleWindowHost::load(Session& session) {
  if (window_) return true;
  if (refused_) return false;
  refused_ = true;
  if (!display_available()) {
    session.console.line(
        "[WARNING] No display for the main window (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM "
        "are unset); going on without it");
    return false;
  }
  const auto path = module_.empty() ? beside_executable() : module_;
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    session.console.line("[WARNING] The main window could not be loaded (" +
                         std::string(why ? why : path.string()) + "); going on without it");
    return false;
  }
  auto create = reinterpret_cast<CreateWindowHost>(dlsym(handle_, kWindowModuleEntry));
  auto probe = reinterpret_cast<ProbeWindowDisplay>(dlsym(handle_, kWindowModuleProbe));
  if (create == nullptr || probe == nullptr) {
    session.console.line("[WARNING] The main window could not be loaded (" + path.string() +
                         " has no entry point); going on without it");
    return false;
  }
  if (!toolkit_starts(probe)) {
    session.console.line(
        "[WARNING] The main window cannot be shown on this display (the window toolkit could not "
        "start); going on without it");
    return false;
  }
  window_.reset(create());
  refused_ = window_ == nullptr;
  return window_ != nullptr;
}

bool ModuleWindowHost::show_main_window(Session& session) {
  return load(session) && window_->show_main_window(session);
}

void ModuleWindowHost::run_event_loop() {
  if (window_) window_->run_event_loop();
}

void ModuleWindowHost::process_events_once() {
  if (window_) window_->process_events_once();
}

}  // namespace lorvane
