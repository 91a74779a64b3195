// A document store of the test's own: a pouchdb-server process in memory on a free loopback
// port, stopped when the object goes. Used where a test changes the server's set-up (admins),
// so that the shared store of the other tests stays as it is.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "base/error.h"
#include "output/http_client.h"
#include "support/temp_dir.h"

namespace lorvane::testing {

inline std::filesystem::path pouchdb_server_binary() {
  return std::filesystem::path(LORVANE_SOURCE_DIR) / ".deps" / "node" / "node_modules" / ".bin" /
         "pouchdb-server";
}

inline int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class OwnDocumentStore {
 public:
  OwnDocumentStore() : port_(free_loopback_port()) {
    if (!std::filesystem::exists(pouchdb_server_binary())) return;
    const std::string binary = pouchdb_server_binary().string();
    const std::string port = std::to_string(port_);
    const std::string log = (dir_.path() / "server.log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      // It writes its config.json and log.txt into the working folder: keep them in ours.
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(127);
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execl(binary.c_str(), binary.c_str(), "--in-memory", "--host", "127.0.0.1", "--port",
              port.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    HttpClient client(HttpOptions{2});
    for (int i = 0; i < 150 && !ready_; ++i) {
      try {
        ready_ = client.get(url()).code == 200;
      } catch (const Error&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  }
  ~OwnDocumentStore() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  OwnDocumentStore(const OwnDocumentStore&) = delete;
  OwnDocumentStore& operator=(const OwnDocumentStore&) = delete;

  bool ready() const { return ready_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  TempDir dir_;
  int port_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace lorvane::testing
