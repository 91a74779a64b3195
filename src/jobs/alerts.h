// Alerts: a short text about a problem an operator should hear of, shown in the main window and,
// when the project switches chat notifications on, sent to one chat through the Telegram Bot
// API. The bot token never appears in a console line or a log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/session.h"
#include "output/http_client.h"
#include "store/value.h"

namespace lorvane {

// alert-message-generator
void alert_message_generator(Session& session, std::string_view text);

// The alert record: project-name, section-name, sub-section-name, is-some-unknown-tags,
// job-number, message (a key/value block in that order).
Value alert_record(const Session& session, std::string_view text);

// block-to-markdown-with-linebreak: [**Tessaly** %0A key: value %0A ... ] on one line.
std::string block_to_markdown_with_linebreak(const Value& record);

// The message as it goes into the URL query: every character escaped except each "%0A", which
// stays and so reaches the service as a line feed.
std::string telegram_query_text(std::string_view message);

// send-message-to-telegram: the reply, or nothing when the service could not be reached (a
// console line says so, naming the server only).
std::optional<HttpResponse> send_message_to_telegram(Session& session, const std::string& message);

}  // namespace lorvane
