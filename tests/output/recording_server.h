// A loopback HTTP server for tests: answers every request with a handler the test gives and
// keeps a copy of each request it received.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lorvane::testing {

struct RecordedRequest {
  std::string method;
  std::string path;
  // A multimap keeps a header sent twice as two entries. Its ordering is case-sensitive, so
  // lookups scan with strcasecmp instead of using find().
  std::multimap<std::string, std::string> headers;  // names as sent
  std::string body;
  bool has_header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (strcasecmp(key.c_str(), name.c_str()) == 0) return true;
    }
    return false;
  }
  // Gives the first match, or an empty string when the header is absent; has_header() tells that
  // apart from an empty value.
  std::string header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return {};
  }
};

class RecordingServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit RecordingServer(Handler handler = default_handler) : handler_(std::move(handler)) {
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The lock ends before the handler runs, so a handler may call requests() without
        // deadlock. Recording comes before the reply, so a client holding its response finds its
        // request here.
        std::lock_guard lock(mutex_);
        requests_.push_back(RecordedRequest{req.method, req.path, {}, req.body});
        for (const auto& [key, value] : req.headers) requests_.back().headers.emplace(key, value);
      }
      handler_(req, res);
    };
    // A method without a route here, such as PATCH, is neither recorded nor passed to the handler.
    server_.Get(".*", record);
    server_.Post(".*", record);
    server_.Put(".*", record);
    server_.Delete(".*", record);
    // The system picks a free port. Binding before the thread starts means port() and url() are
    // valid once the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop has started would leave the loop running for ever.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RecordingServer() {
    server_.stop();
    // The join must finish before members are destroyed, since the listening thread uses server_.
    thread_.join();
  }
  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy made under the lock, so a test can iterate while requests still arrive.
  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  static void default_handler(const httplib::Request&, httplib::Response& res) {
    res.status = 201;
    res.set_content(R"({"ok":true})", "application/json");
  }

 private:
  Handler handler_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace lorvane::testing
