// A small HTTP/1.1 client over libcurl: one request at a time, blocking, TLS verification always
// on. A reply of any status code comes back as an HttpResponse; only a failure to reach the
// server or to complete the exchange raises lorvane::Error. Used by the document-store delivery
// and by the chat-bot alerts.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorvane {

enum class HttpMethod { Get, Post, Put, Delete };

struct HttpHeader {
  std::string name;
  std::string value;
  friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::vector<HttpHeader> headers;
  // Sent for POST and PUT. A request with a body and no Content-Type header is sent as
  // "application/json", the type used for text bodies.
  std::string body;
};

struct HttpResponse {
  int code = 0;                     // the status code of the final reply
  std::vector<HttpHeader> headers;  // of the final reply, in the order received
  std::string raw;                  // the body as received
  // The first header of that name (compared without regard to letter case), or nothing.
  std::optional<std::string> header(std::string_view name) const;
  // The media type of Content-Type without its parameters, in lower case ("" when absent).
  std::string content_type() const;
};

struct HttpOptions {
  int timeout_seconds = 30;  // the whole exchange; 0 waits without limit
};

// Owns one libcurl handle (connections are reused between requests of one client).
class HttpClient {
 public:
  explicit HttpClient(HttpOptions options = {});
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Raises lorvane::Error when the exchange cannot be completed. The message names the server
  // (scheme, host and port only: paths and queries may carry tokens) and the transport problem.
  HttpResponse send(const HttpRequest& request);
  HttpResponse get(std::string url, std::vector<HttpHeader> headers = {});
  HttpResponse post(std::string url, std::string body, std::vector<HttpHeader> headers = {});

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  HttpOptions options_;
};

// send-request: one request on a fresh client.
HttpResponse send_request(const HttpRequest& request, const HttpOptions& options = {});

// Base64 of RFC 4648 with padding.
std::string base64_encode(std::string_view bytes);
// The Authorization header of basic authentication: "basic " + Base64(login ":" password).
HttpHeader basic_authorization(std::string_view login, std::string_view password);
// Percent-encoding of a piece of text for a URL query: every byte but the unreserved characters
// (letters, digits, "-", ".", "_", "~") becomes %XX. Raises lorvane::Error when libcurl cannot
// do it.
std::string url_escape(std::string_view text);
// scheme://host[:port] of a URL, without user information, path or query: what messages may
// show of an address.
std::string url_origin(std::string_view url);

}  // namespace lorvane
