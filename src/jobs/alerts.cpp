/*
 * Turns a problem text into a line in the main window and, if notifications are on, a Telegram
 * message. The text passes through three forms: a key/value record filled from the session, one
 * line of text with "%0A" as line break, and an escaped URL query that keeps those breaks.
 * Failures to send end as console lines, so raising an alert does not throw on account of an
 * unreachable service.
 */
#include "jobs/alerts.h"

#include "base/error.h"
#include "store/job_record.h"
#include "store/notation.h"

namespace lorvane {

namespace {

constexpr std::string_view kLineBreak = "%0A";

// Symbols and strings both come out as strings; a value of another kind becomes an empty Value, so
// the record keeps its key/value pairing.
Value word_as_string(const Value& v) {
  if (v.has_symbol()) return Value::string(v.spelling());
  if (v.is_string()) return v;
  return Value();
}

}  // namespace

Value alert_record(const Session& session, std::string_view text) {
  const auto& project = session.project_state.project_name;
  const Value job_number = JobRecord(session.project_state.job_content).job_number_as_read();
  return Value::block({
      Value::set_word("project-name"),
      project ? Value::string(*project) : Value(),
      Value::set_word("section-name"),
      word_as_string(session.parser_state.section_name),
      Value::set_word("sub-section-name"),
      word_as_string(session.parser_state.sub_section_name),
      Value::set_word("is-some-unknown-tags"),
      Value::logic(!session.parser_state.unknown_tag_list.empty()),
      Value::set_word("job-number"),
      job_number,
      Value::set_word("message"),
      Value::string(std::string(text)),
  });
}

std::string block_to_markdown_with_linebreak(const Value& record) {
  std::string out = "[**Tessaly** ";
  out += kLineBreak;
  const auto& items = record.as_block().values();
  // Steps over key/value pairs; the i + 1 bound skips a last key without a value and copes with an
  // empty block.
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    out += " " + items[i].spelling() + ": " + write(items[i + 1]) + " ";
    out += kLineBreak;
  }
  out += "]";
  return out;
}

// Escapes only the stretches between breaks, because escaping the whole text would turn the "%" of
// "%0A" into "%25". For example "a&b%0Ac" gives "a%26b%0Ac".
std::string telegram_query_text(std::string_view message) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t brk = message.find(kLineBreak, at);
    // After the last break brk is npos, which makes substr take the rest of the message.
    out += url_escape(message.substr(at, brk == std::string_view::npos ? brk : brk - at));
    if (brk == std::string_view::npos) break;
    out += kLineBreak;
    at = brk + kLineBreak.size();
  }
  return out;
}

std::optional<HttpResponse> send_message_to_telegram(Session& session, const std::string& message) {
  const Config& config = session.config;
  HttpRequest request;
  request.method = HttpMethod::Post;
  request.url = config.telegram_api_url + "/bot" + config.bot_token +
                "/sendMessage?chat_id=" + url_escape(config.bot_chat_id) +
                "&parse_mode=Markdown&text=" + telegram_query_text(message);
  request.body = message;
  try {
    return send_request(request, HttpOptions{config.http_timeout_seconds});
  } catch (const Error& e) {
    // The client names the server only, never the path that carries the token.
    session.console.line("[WARNING] Telegram message was not sent:", e.value().message());
  } catch (const std::exception&) {
    session.console.line("[WARNING] Telegram message was not sent:",
                         url_origin(config.telegram_api_url));
  }
  return std::nullopt;
}

void alert_message_generator(Session& session, std::string_view text) {
  if (session.ui != nullptr) session.ui->set_message_line(text);
  // An unset switch counts as off.
  if (session.config.telegram_notifications.value_or(false)) {
    send_message_to_telegram(session,
                             block_to_markdown_with_linebreak(alert_record(session, text)));
    return;
  }
  session.console.line("[WARINING] Telegram loggining is turn off");
}

}  // namespace lorvane
