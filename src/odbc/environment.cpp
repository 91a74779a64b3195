/*
 * Opens and closes one shared ODBC environment by counting its uses, and lists the installed
 * drivers and the data sources through it. The public listing functions hold a use for just as
 * long as the driver manager is being asked, so they work whether or not the environment was
 * already open. Both listings run through one fetch loop that returns a flat block of text pairs,
 * which the public functions then reshape or mark with line breaks. The count and the handle in
 * the environment record are the shared state, and the handle has to exist before anything else is
 * called on it.
 */
#include "odbc/environment.h"

#include <vector>

#include "odbc/metadata.h"
#include "odbc/odbc_api.h"
#include "odbc/routines.h"
#include "odbc/wide_text.h"

namespace lorvane::odbc {

namespace detail {

void open_environment(EnvironmentRecord& env) {
  SQLHANDLE handle = SQL_NULL_HANDLE;
  // The handle type and parent are passed explicitly because env.handle is not set yet.
  SQLRETURN rc = checked(env, "SQLAllocHandle", SQL_HANDLE_ENV, SQL_NULL_HANDLE,
                         [&] { return SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle); });
  if (rc == SQL_ERROR || handle == SQL_NULL_HANDLE) raise_no_memory();
  env.handle = handle;
  // The ODBC version must be declared before a connection handle can be allocated from this
  // environment.
  rc = checked(env, "SQLSetEnvAttr", [&] {
    return SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION,
                         reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(SQL_OV_ODBC3)), 0);
  });
  check_default(rc, env);
}

void close_environment(EnvironmentRecord& env) {
  SQLRETURN rc =
      checked(env, "SQLFreeHandle", [&] { return SQLFreeHandle(SQL_HANDLE_ENV, env.handle); });
  check_close(rc, env);
  env.handle = nullptr;  // the released handle must never be used again
}

void abandon_environment(EnvironmentRecord& env) noexcept {
  if (env.handle == nullptr) return;
  SQLFreeHandle(SQL_HANDLE_ENV, env.handle);
  env.handle = nullptr;
}

namespace {

// The common loop of SQLDriversW and SQLDataSourcesW: pairs of texts, restarted with larger
// buffers when a text did not fit.
template <class Call>
Value list_pairs(EnvironmentRecord& env, const char* function, SQLUSMALLINT first, Call&& call) {
  // Lengths are in characters without the terminator, hence the extra element when the buffers are
  // made.
  SQLSMALLINT length1 = 1023, length2 = 4095;
  std::vector<Value> result;
  SQLUSMALLINT direction = first;
  std::vector<SQLWCHAR> text1, text2;
  SQLRETURN rc;
  for (;;) {
    if (text1.empty()) text1.assign(static_cast<std::size_t>(length1) + 1, 0);
    if (text2.empty()) text2.assign(static_cast<std::size_t>(length2) + 1, 0);
    SQLSMALLINT got1 = 0, got2 = 0;
    rc = checked(env, function, [&] {
      return call(direction, text1.data(), length1, &got1, text2.data(), length2, &got2);
    });
    // A cut text cannot be fetched again on its own, so the whole listing starts over. If got2 is
    // 6000, length2 grows from 4095 to 6000, and clearing `result` keeps the earlier pairs from
    // appearing twice.
    if (rc == SQL_SUCCESS_WITH_INFO && (got1 > length1 || got2 > length2)) {
      length1 = std::max(length1, got1);
      length2 = std::max(length2, got2);
      text1.clear();
      text2.clear();
      result.clear();
      direction = first;
      continue;
    }
    if (!succeeded(rc)) break;
    result.push_back(Value::string(utf8_from_units(text1.data(), std::min(got1, length1))));
    result.push_back(Value::string(utf8_from_units(text2.data(), std::min(got2, length2))));
    direction = SQL_FETCH_NEXT;
  }
  // The end of the list and real errors leave the loop the same way, and this check tells them
  // apart.
  check_default(rc, env);
  return Value::block(std::move(result));
}

}  // namespace

Value list_drivers(EnvironmentRecord& env) {
  return list_pairs(env, "SQLDriversW", SQL_FETCH_FIRST,
                    [&](SQLUSMALLINT dir, SQLWCHAR* t1, SQLSMALLINT l1, SQLSMALLINT* g1,
                        SQLWCHAR* t2, SQLSMALLINT l2, SQLSMALLINT* g2) {
                      return SQLDriversW(env.handle, dir, t1, l1, g1, t2, l2, g2);
                    });
}

Value list_sources(EnvironmentRecord& env, SourceScope scope) {
  SQLUSMALLINT first = scope == SourceScope::User     ? SQL_FETCH_FIRST_USER
                       : scope == SourceScope::System ? SQL_FETCH_FIRST_SYSTEM
                                                      : SQL_FETCH_FIRST;
  return list_pairs(env, "SQLDataSourcesW", first,
                    [&](SQLUSMALLINT dir, SQLWCHAR* t1, SQLSMALLINT l1, SQLSMALLINT* g1,
                        SQLWCHAR* t2, SQLSMALLINT l2, SQLSMALLINT* g2) {
                      return SQLDataSourcesW(env.handle, dir, t1, l1, g1, t2, l2, g2);
                    });
}

}  // namespace detail

// The count rises only after opening succeeded, so a throw leaves no use to give back.
void init_odbc(EnvironmentRecord& env) {
  if (env.count == 0) detail::open_environment(env);
  ++env.count;
}

// A count of 0 stays 0. If closing throws, the handle is still set and a later call tries again.
void free_odbc(EnvironmentRecord& env) {
  if (env.count > 0) --env.count;
  if (env.count == 0 && env.handle != nullptr) detail::close_environment(env);
}

namespace {
// Gives the use back also when the listing raised.
struct EnvironmentUse {
  explicit EnvironmentUse(EnvironmentRecord& e) : env(e) { init_odbc(env); }
  ~EnvironmentUse() {
    try {
      free_odbc(env);
    } catch (const Error&) {
      // The listing's own error (if any) is the one the caller needs; a failed release stays
      // visible in the environment's errors.
    }
  }
  EnvironmentUse(const EnvironmentUse&) = delete;
  EnvironmentUse& operator=(const EnvironmentUse&) = delete;
  EnvironmentRecord& env;
};

void mark_pairs(Value& block) {
  auto& values = block.as_block().values();
  for (std::size_t i = 0; i < values.size(); ++i) values[i].set_new_line(i % 2 == 0);
}
}  // namespace

Value get_drivers(EnvironmentRecord& env) {
  Value listing;
  {
    // The inner scope gives the use back before the texts are parsed, which needs no environment.
    EnvironmentUse use(env);
    listing = detail::list_drivers(env);
  }
  std::vector<Value> result;
  const auto& values = listing.as_block().values();
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    // Attributes come as "name=value" pieces separated by NUL characters.
    std::string text = values[i + 1].as_string();
    if (!text.empty()) text.pop_back();
    Value attributes = Value::empty_map();
    std::size_t start = 0;
    // With "A=1", NUL, "B=2" (7 characters) the pieces are 0 to 3 and 4 to 7; `start` then becomes
    // 8 and the loop ends. Empty pieces are skipped.
    while (start <= text.size()) {
      std::size_t end = text.find('\0', start);
      if (end == std::string::npos) end = text.size();
      std::string piece = text.substr(start, end - start);
      if (!piece.empty()) {
        std::size_t eq = piece.find('=');
        // Without "=", `eq` is npos, so the whole piece becomes the name and the value is empty.
        std::string name = piece.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : piece.substr(eq + 1);
        attributes.as_map().put(Value::string(name), Value::string(value));
      }
      start = end + 1;
    }
    result.push_back(values[i]);
    result.push_back(attributes);
  }
  Value block = Value::block(std::move(result));
  mark_pairs(block);
  return block;
}

Value get_sources(EnvironmentRecord& env, bool user, bool system) {
  // Refused before a use is taken, so nothing has to be undone.
  if (user && system) raise_odbc(ErrorId::BadRefines);
  Value listing;
  {
    EnvironmentUse use(env);
    listing = detail::list_sources(env, user     ? detail::SourceScope::User
                                        : system ? detail::SourceScope::System
                                                 : detail::SourceScope::All);
  }
  mark_pairs(listing);
  return listing;
}

Value environment_query(EnvironmentRecord& env) {
  // Unlike the listings, this does not open the environment itself.
  if (env.handle == nullptr) raise_odbc(ErrorId::NoPortAction);
  return about_entity(env, false);
}

}  // namespace lorvane::odbc
