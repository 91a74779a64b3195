/*
 * Carries out HTTP exchanges through libcurl and offers the encoding helpers that requests need.
 * get, post and send_request all end in HttpClient::send, which sets up the handle afresh and
 * blocks in curl_easy_perform. Meanwhile libcurl calls on_header and on_body, which fill the
 * Exchange on send's stack; its response is then returned. A failed transfer raises an error that
 * shows only the url_origin of the address.
 */
#include "output/http_client.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <mutex>

#include "base/error.h"
#include "store/utf8_text.h"
#include "store/value.h"

namespace lorvane {
namespace {

// libcurl's process-wide set-up, done once before the first handle.
void ensure_curl_initialised() {
  static std::once_flag once;
  // call_once keeps threads that make their first clients together from running the global set-up
  // twice or side by side.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool has_header(const std::vector<HttpHeader>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const HttpHeader& h) { return equal_ignoring_case(h.name, name); });
}

struct Exchange {
  HttpResponse response;
};

// A body may arrive in many pieces, so each is appended. Returning a count other than the one
// received would make libcurl abort the transfer.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  exchange->response.raw.append(data, size * count);
  return size * count;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new status line (after "100 Continue" or a proxy's reply): only the last reply counts.
    exchange->response.headers.clear();
    return size * count;
  }
  // Only the first colon splits, so "X: a:b" gives the value "a:b". The blank line that ends the
  // headers has no colon and is skipped.
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    exchange->response.headers.push_back(
        HttpHeader{std::string(strip_blanks(line.substr(0, colon))),
                   std::string(strip_blanks(line.substr(colon + 1)))});
  }
  return size * count;
}

// Frees a curl_slist when the exchange ends, however it ends.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const std::string& line) {
    // A failed append returns null and leaves the old list alive, so the result is checked before
    // it replaces list; otherwise the destructor could not free the earlier lines.
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown) raise("HTTP request failed: out of memory");
    list = grown;
  }
};

[[noreturn]] void raise_transport_failure(const std::string& url, CURLcode code,
                                          const char* detail) {
  std::string text = "HTTP request to " + url_origin(url) + " failed: ";
  text += (detail && *detail) ? detail : curl_easy_strerror(code);
  raise(text);
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (equal_ignoring_case(h.name, name)) return h.value;
  }
  return std::nullopt;
}

std::string HttpResponse::content_type() const {
  const auto value = header("Content-Type");
  if (!value) return {};
  std::string type(strip_blanks(value->substr(0, value->find(';'))));
  // The unsigned char parameter matters: tolower is undefined for the negative values a plain char
  // may hold.
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return type;
}

// The destructor and moves of HttpClient are defaulted below this definition because unique_ptr
// needs the complete type to delete a Handle.
struct HttpClient::Handle {
  CURL* curl = nullptr;
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

HttpClient::HttpClient(HttpOptions options)
    : handle_(std::make_unique<Handle>()), options_(options) {
  ensure_curl_initialised();
  handle_->curl = curl_easy_init();
  if (!handle_->curl) raise("HTTP client could not be created");
}

HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

HttpResponse HttpClient::send(const HttpRequest& request) {
  if (!handle_ || !handle_->curl) raise("HTTP client used after it was moved from");
  CURL* curl = handle_->curl;
  // Drops the options of the previous request, such as a custom method and pointers into that
  // call's stack, while open connections stay available for reuse.
  curl_easy_reset(curl);

  Exchange exchange;
  char error_text[CURL_ERROR_SIZE] = {0};
  HeaderList header_list;
  for (const auto& h : request.headers) header_list.add(h.name + ": " + h.value);

  const bool sends_body = request.method == HttpMethod::Post || request.method == HttpMethod::Put;
  // Without a Content-Type of its own, libcurl would label the body as a URL-encoded form.
  if (sends_body && !has_header(request.headers, "Content-Type")) {
    header_list.add("Content-Type: application/json");
  }

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(std::max(0, options_.timeout_seconds)));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
  // libcurl keeps only the pointer, so header_list must outlive the transfer, as must error_text
  // and exchange.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.list);

  switch (request.method) {
    case HttpMethod::Get:
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::Post:
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      break;
    case HttpMethod::Put:
      // Only the method word changes here; it is CURLOPT_POSTFIELDS below that makes libcurl send
      // a body.
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
      break;
    case HttpMethod::Delete:
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }
  if (sends_body) {
    // The body is not copied and must stay unchanged until the transfer ends. Giving its size
    // explicitly lets it contain zero bytes, where libcurl would otherwise stop at the first.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  }

  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) raise_transport_failure(request.url, code, error_text);

  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  exchange.response.code = static_cast<int>(status);
  // A member of a local is not moved implicitly on return, so without std::move the whole body
  // would be copied.
  return std::move(exchange.response);
}

HttpResponse HttpClient::get(std::string url, std::vector<HttpHeader> headers) {
  return send(HttpRequest{HttpMethod::Get, std::move(url), std::move(headers), {}});
}

HttpResponse HttpClient::post(std::string url, std::string body, std::vector<HttpHeader> headers) {
  return send(HttpRequest{HttpMethod::Post, std::move(url), std::move(headers), std::move(body)});
}

HttpResponse send_request(const HttpRequest& request, const HttpOptions& options) {
  HttpClient client(options);
  return client.send(request);
}

std::string base64_encode(std::string_view bytes) {
  if (bytes.empty()) return {};
  // Every 3 bytes, or part of 3, become 4 characters, and EVP_EncodeBlock adds a terminating zero.
  // For 5 bytes that is 4 * 2 + 1 = 9; it reports 8, and the resize drops the zero.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(written));
  return out;
}

HttpHeader basic_authorization(std::string_view login, std::string_view password) {
  std::string pair(login);
  pair += ':';
  pair += password;
  return HttpHeader{"Authorization", "basic " + base64_encode(pair)};
}

std::string url_escape(std::string_view text) {
  // A length of 0 would make curl_easy_escape measure the text with strlen, which a string_view
  // does not allow for.
  if (text.empty()) return {};
  ensure_curl_initialised();
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 &curl_easy_cleanup);
  char* escaped = curl_easy_escape(curl.get(), text.data(), static_cast<int>(text.size()));
  if (escaped == nullptr) raise("Can't escape the chat message");
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

std::string url_origin(std::string_view url) {
  CURLU* parsed = curl_url();
  if (!parsed) return "(address)";
  std::string result = "(invalid address)";
  const std::string text(url);
  // Accepting unknown schemes lets a message name an address that send itself would refuse.
  if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(parsed, CURLUPART_HOST, &host, 0);
    // With no flags set, a port comes back only if the URL spells one out; otherwise the pointer
    // stays null and is left off.
    curl_url_get(parsed, CURLUPART_PORT, &port, 0);
    if (scheme && host) {
      result = std::string(scheme) + "://" + host;
      if (port) result += std::string(":") + port;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return result;
}

}  // namespace lorvane
