#include "output/json_output.h"

#include <cmath>

#include "output/http_client.h"
#include "output/outgoing_text.h"
#include "output/parsed_document.h"
#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {
namespace {

using Json = nlohmann::ordered_json;

// is-any-except-block-inside?: a value node holds at least one scalar member.
bool is_value_node(const Value& node) {
  bool found = false;
  for_each_member(node, [&](const Value&, const Value& v) { found = found || !v.is_block(); });
  return found;
}

Json scalar_json(const Value& v) {
  switch (v.kind()) {
    case Kind::None:
      return nullptr;
    case Kind::Logic:
      return v.as_logic();
    case Kind::Integer:
      return v.as_integer();
    case Kind::Float:
      if (!std::isfinite(v.as_float())) return nullptr;
      return v.as_float();
    case Kind::String:
      return std::string(v.text());
    case Kind::Word: {
      const std::string& s = v.spelling();
      if (equal_ignoring_case(s, "none")) return nullptr;
      if (equal_ignoring_case(s, "true")) return true;
      if (equal_ignoring_case(s, "false")) return false;
      return s;
    }
    default:
      return form(v);
  }
}

Json array_rule(const Value& list_node);

Json object_rule(const Value& node) {
  Json object = Json::object();
  for_each_member(node, [&](const Value& key, const Value& value) {
    const std::string name = key.has_symbol() ? key.spelling() : form(key);
    if (!value.is_block()) {
      object[name] = scalar_json(value);
    } else if (!is_value_node(value)) {
      object[name] = array_rule(value);
    }
  });
  return object;
}

Json array_rule(const Value& list_node) {
  Json array = Json::array();
  for_each_member(list_node, [&](const Value&, const Value& child) {
    if (!child.is_block()) return;
    array.push_back(is_value_node(child) ? object_rule(child) : array_rule(child));
  });
  return array;
}

bool is_empty_document(const Value& data) {
  if (data.is_block()) return data.as_block().empty();
  if (data.is_map()) return data.as_map().empty();
  return true;
}

// The address as messages show it: without user information, which may hold a password.
std::string shown_url(const std::string& url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  const auto host_start = scheme_end + 3;
  const auto at = url.find('@', host_start);
  const auto path = url.find_first_of("/?#", host_start);
  if (at == std::string::npos || (path != std::string::npos && at > path)) return url;
  return url.substr(0, host_start) + url.substr(at + 1);
}

}  // namespace

nlohmann::ordered_json transform_data_block_to_json_ready(const Value& document) {
  return object_rule(document);
}

MaybeError convert_data_to_json(Session& session) {
  session.console.line("convert-data-to-JSON");
  mend_outgoing_document(session);
  session.json_data = transform_data_block_to_json_ready(session.data)
                          .dump(3, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (is_empty_document(session.data)) {
    return refuse_empty_document(session);
  }
  return std::nullopt;
}

std::string nosql_target_url(const Session& session) {
  std::string url = session.config.nosql_url;
  if (session.config.append_subsection_name_to_nosql_url) {
    url += form(session.parser_state.sub_section_name);
  }
  return url;
}

MaybeError send_json_to_nosql(Session& session) {
  Console& out = session.console;
  out.line("send-json-to-nosql");
  if (strip_blanks(session.config.nosql_url).empty()) {
    out.line("[ERROR] Empty-NoSQL-credentials");
    return make_error(ErrorId::EmptyNosqlCredentials);
  }
  if (is_empty_document(session.data)) {
    return refuse_empty_document(session);
  }
  mend_outgoing_document(session);

  const std::string url = nosql_target_url(session);
  HttpRequest request{HttpMethod::Post, url, {{"Content-Type", "application/json"}}, {}};
  request.body = transform_data_block_to_json_ready(session.data)
                     .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (!session.config.nosql_login.empty()) {
    request.headers.push_back(
        basic_authorization(session.config.nosql_login, session.config.nosql_pass));
  }

  HttpResponse reply;
  try {
    reply = send_request(request, HttpOptions{session.config.http_timeout_seconds});
  } catch (const Error& e) {
    out.line("[ERROR]", e.value().message());
    return e.value();
  }
  if (reply.code == 200 || reply.code == 201 || reply.code == 202) {
    out.line("[SUCCESS] Data was sended to NoSQL:", shown_url(url));
    return std::nullopt;
  }
  const std::string message =
      "[ERROR] NoSQL response: " + std::to_string(reply.code) + " url: " + shown_url(url);
  out.line(message);
  return make_error(message);
}

}  // namespace lorvane
