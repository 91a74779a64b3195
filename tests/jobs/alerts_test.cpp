/*
 * Checks how an alert travels from the session to its outputs. The record is built from the
 * project, section and job fields of the session, turned into one line of text, and then escaped
 * for a query. Sending goes through alert_message_generator, whose effects are observed in two
 * places: the window hook and the captured console. No test needs a real message service.
 */
#include "jobs/alerts.h"

#include <gtest/gtest.h>

#include "store/notation.h"

namespace lorvane {
namespace {

struct MessageLine : UiHooks {
  // The view is copied into a string because the test reads it after the call has returned.
  void set_message_line(std::string_view text) override { shown = std::string(text); }
  std::string shown;
};

struct AlertSession {
  AlertSession() {
    session.project_state.project_name = "demo";
    session.project_state.job_content = read_as_block("job-number: 1").value;
  }
  CapturedConsole out;
  Session session{out.console};
};

TEST(AlertMessage, TheMessageTextOfTheExample) {
  AlertSession a;
  a.session.parser_state.section_name = Value::word("tenders");
  a.session.parser_state.sub_section_name = Value::word("notice");
  // The breaks are the three literal characters %0A, not newlines, so the record stays one line
  // until it is sent.
  EXPECT_EQ(block_to_markdown_with_linebreak(alert_record(a.session, "No files for processing")),
            "[**Tessaly** %0A project-name: \"demo\" %0A section-name: \"tenders\" %0A "
            "sub-section-name: \"notice\" %0A is-some-unknown-tags: false %0A job-number: 1 %0A "
            "message: \"No files for processing\" %0A]");
}

TEST(AlertMessage, NoSectionYetAndPendingUnknownChains) {
  AlertSession a;
  // One pending chain is enough to turn is-some-unknown-tags to true; the unset section names are
  // written as none.
  a.session.parser_state.unknown_tag_list = {"[\"a\" \"b\"]"};
  EXPECT_EQ(block_to_markdown_with_linebreak(alert_record(a.session, "unknown-tags")),
            "[**Tessaly** %0A project-name: \"demo\" %0A section-name: none %0A "
            "sub-section-name: none %0A is-some-unknown-tags: true %0A job-number: 1 %0A "
            "message: \"unknown-tags\" %0A]");
}

TEST(AlertMessage, NotificationsOffShowInTheWindowAndSendNothing) {
  AlertSession a;
  MessageLine window;
  a.session.ui = &window;
  // An address nobody listens on: a send attempt would print a warning.
  a.session.config.telegram_api_url = "http://127.0.0.1:1";
  for (std::optional<bool> setting : {std::optional<bool>{}, std::optional<bool>{false}}) {
    // The console accumulates, so without clearing it the second round would see the notice twice.
    a.out.clear();
    a.session.config.telegram_notifications = setting;
    alert_message_generator(a.session, "File-Not-Found");
    EXPECT_EQ(window.shown, "File-Not-Found");
    EXPECT_EQ(a.out.text(), "[WARINING] Telegram loggining is turn off\n");
  }
}

TEST(AlertMessage, QueryTextKeepsLineBreaksAndEscapesTheRest) {
  // The & becomes %26 and the # becomes %23, yet the % of an existing %0A is not escaped to %25.
  EXPECT_EQ(telegram_query_text("[**T** %0A a: \"x & y#\" %0A]"),
            "%5B%2A%2AT%2A%2A%20%0A%20a%3A%20%22x%20%26%20y%23%22%20%0A%5D");
  EXPECT_EQ(telegram_query_text("%0A%0A"), "%0A%0A");
}

TEST(AlertMessage, UnreachableServiceNeverShowsTheToken) {
  AlertSession a;
  a.session.config.telegram_notifications = true;
  a.session.config.bot_token = "123456:SECRET-TOKEN";
  a.session.config.telegram_api_url = "http://127.0.0.1:1";
  a.session.config.http_timeout_seconds = 5;
  alert_message_generator(a.session, "No files for processing");
  // Requiring the warning first proves that a send was attempted; otherwise the missing token
  // below would show nothing.
  EXPECT_NE(a.out.text().find("[WARNING] Telegram message was not sent:"), std::string::npos);
  EXPECT_EQ(a.out.text().find("SECRET"), std::string::npos) << a.out.text();
}

}  // namespace
}  // namespace lorvane
