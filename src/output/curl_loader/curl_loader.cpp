// The curl functions the program calls, defined with curl's own signatures, each forwarding to
// the real libcurl, which is loaded on the first call instead of at program start. libcurl and
// the thirty-odd libraries it needs (TLS, SSH, LDAP, Kerberos, IDN, ...) were most of the
// start-up of a run that never speaks HTTP; a one-shot or folder conversion now never maps them.
// Only the document store and the chat-bot alerts load it. When it cannot be loaded, the calls
// fail as curl's own do when it is out of resources (no handle, CURLE_FAILED_INIT), and
// curl_easy_strerror says why.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <string>

#ifndef LORVANE_CURL_LIBRARY
#define LORVANE_CURL_LIBRARY "libcurl.so.4"
#endif

namespace {

using FunctionPointer = void (*)();

struct CurlApi {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  void (*easy_reset)(CURL*);
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  char* (*easy_escape)(CURL*, const char*, int);
  void (*free)(void*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned int);
};

std::string load_error;

template <typename F>
bool bind(void* library, const char* name, F& slot) {
  void* symbol = ::dlsym(library, name);
  if (!symbol) {
    load_error = std::string("libcurl lacks ") + name;
    return false;
  }
  slot = reinterpret_cast<F>(symbol);
  return true;
}

// The loaded library, or null when it could not be loaded (load_error says why).
const CurlApi* api() {
  static CurlApi table;
  static const CurlApi* loaded = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = ::dlopen(LORVANE_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = ::dlerror();
      load_error = std::string("cannot load " LORVANE_CURL_LIBRARY ": ") + (why ? why : "");
      return;
    }
    CurlApi t{};
    const bool ok =
        bind(library, "curl_global_init", t.global_init) &&
        bind(library, "curl_easy_init", t.easy_init) &&
        bind(library, "curl_easy_reset", t.easy_reset) &&
        bind(library, "curl_easy_cleanup", t.easy_cleanup) &&
        bind(library, "curl_easy_setopt", t.easy_setopt) &&
        bind(library, "curl_easy_perform", t.easy_perform) &&
        bind(library, "curl_easy_getinfo", t.easy_getinfo) &&
        bind(library, "curl_easy_strerror", t.easy_strerror) &&
        bind(library, "curl_easy_escape", t.easy_escape) && bind(library, "curl_free", t.free) &&
        bind(library, "curl_slist_append", t.slist_append) &&
        bind(library, "curl_slist_free_all", t.slist_free_all) &&
        bind(library, "curl_url", t.url) && bind(library, "curl_url_cleanup", t.url_cleanup) &&
        bind(library, "curl_url_set", t.url_set) && bind(library, "curl_url_get", t.url_get);
    if (!ok) return;  // the library stays mapped; nothing of it is called
    table = t;
    loaded = &table;
  });
  return loaded;
}

}  // namespace

// curl declares curl_easy_setopt and curl_easy_getinfo with an enum before the "...": an int
// underneath, so va_start is sound, but clang cannot know that and warns.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) {
  const CurlApi* c = api();
  return c ? c->global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  const CurlApi* c = api();
  return c ? c->easy_init() : nullptr;
}

void curl_easy_reset(CURL* curl) {
  if (const CurlApi* c = api(); c && curl) c->easy_reset(curl);
}

void curl_easy_cleanup(CURL* curl) {
  if (const CurlApi* c = api(); c && curl) c->easy_cleanup(curl);
}

// The one argument after the option has the type the option's number range says.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  const CurlApi* c = api();
  if (!c) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode code;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    code = c->easy_setopt(curl, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    code = c->easy_setopt(curl, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    code = c->easy_setopt(curl, option, va_arg(args, FunctionPointer));
  } else if (option < CURLOPTTYPE_BLOB) {
    code = c->easy_setopt(curl, option, va_arg(args, curl_off_t));
  } else {
    code = c->easy_setopt(curl, option, va_arg(args, void*));
  }
  va_end(args);
  return code;
}

CURLcode curl_easy_perform(CURL* curl) {
  const CurlApi* c = api();
  return c ? c->easy_perform(curl) : CURLE_FAILED_INIT;
}

// Every information item is returned through one pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  const CurlApi* c = api();
  if (!c) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return c->easy_getinfo(curl, info, out);
}

const char* curl_easy_strerror(CURLcode code) {
  const CurlApi* c = api();
  return c ? c->easy_strerror(code) : load_error.c_str();
}

char* curl_easy_escape(CURL* curl, const char* text, int length) {
  const CurlApi* c = api();
  return c ? c->easy_escape(curl, text, length) : nullptr;
}

void curl_free(void* p) {
  if (const CurlApi* c = api(); c && p) c->free(p);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  const CurlApi* c = api();
  return c ? c->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (const CurlApi* c = api(); c && list) c->slist_free_all(list);
}

CURLU* curl_url() {
  const CurlApi* c = api();
  return c ? c->url() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
  if (const CurlApi* c = api(); c && url) c->url_cleanup(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags) {
  const CurlApi* c = api();
  return c ? c->url_set(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** out, unsigned int flags) {
  const CurlApi* c = api();
  return c ? c->url_get(url, part, out, flags) : CURLUE_OUT_OF_MEMORY;
}

}  // extern "C"
