// The chat-bot API stand-in on loopback receives the alert as the service would.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "jobs/alerts.h"
#include "store/notation.h"

namespace lorvane {
namespace {

struct Received {
  std::string path;
  std::string chat_id;
  std::string parse_mode;
  std::string text;
  std::string body;
  std::string content_type;
};

class BotApiStandIn {
 public:
  BotApiStandIn() {
    server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      received_.push_back({req.path, req.get_param_value("chat_id"),
                           req.get_param_value("parse_mode"), req.get_param_value("text"), req.body,
                           req.get_header_value("Content-Type")});
      res.status = status_;
      res.set_content(R"({"ok":true})", "application/json");
    });
    // Binding before the thread starts means the port is known as soon as the constructor returns.
    // listen_after_bind blocks until the server stops, hence the thread of its own.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BotApiStandIn() {
    // Stopping comes first: it ends the listening loop that join waits for. Without the join,
    // destroying a running thread would terminate the program.
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Set this before the request is sent, since the handler reads it for each reply. The reply body
  // says ok whatever the status.
  int status_ = 200;

 private:
  httplib::Server server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Received> received_;
  int port_ = 0;
};

std::string with_line_feeds(std::string text) {
  // The search restarts at the beginning after each replacement and ends because a line feed
  // cannot form a new match: "a%0Ab" becomes three characters.
  for (std::size_t at; (at = text.find("%0A")) != std::string::npos;) text.replace(at, 3, "\n");
  return text;
}

struct BotSession {
  explicit BotSession(const BotApiStandIn& api) {
    session.project_state.project_name = "demo";
    session.project_state.job_content = read_as_block("job-number: 1").value;
    session.parser_state.section_name = Value::word("tenders");
    session.parser_state.sub_section_name = Value::word("notice");
    session.config.telegram_notifications = true;
    session.config.bot_token = "42:TOKEN";
    session.config.bot_chat_id = "-100500";
    session.config.telegram_api_url = api.url();
  }
  // Declared before the session, which is built from its console; members are initialised in this
  // order.
  CapturedConsole out;
  Session session{out.console};
};

TEST(TelegramAlert, TheServiceReceivesTheMessageWithLineBreaks) {
  BotApiStandIn api;
  BotSession bot(api);
  alert_message_generator(bot.session, "No files for processing");
  auto got = api.received();
  ASSERT_EQ(got.size(), 1u);
  const std::string message =
      "[**Tessaly** %0A project-name: \"demo\" %0A section-name: \"tenders\" %0A "
      "sub-section-name: \"notice\" %0A is-some-unknown-tags: false %0A job-number: 1 %0A "
      "message: \"No files for processing\" %0A]";
  EXPECT_EQ(got[0].path, "/bot42:TOKEN/sendMessage");
  EXPECT_EQ(got[0].chat_id, "-100500");
  EXPECT_EQ(got[0].parse_mode, "Markdown");
  // The message travels twice: as the text parameter, where decoding has turned %0A into line
  // feeds, and as the body, where the three characters stay as written.
  EXPECT_EQ(got[0].text, with_line_feeds(message));
  EXPECT_EQ(got[0].body, message);
  EXPECT_EQ(got[0].content_type, "application/json");
  EXPECT_EQ(bot.out.text(), "");
}

TEST(TelegramAlert, TextThatIsNotUrlSafeArrivesUnchanged) {
  BotApiStandIn api;
  BotSession bot(api);
  // Left unescaped in a URL, & would split the parameter, # would cut it off, and + would become a
  // blank.
  const std::string text = "Ошибка & \"quotes\" #5 + 100% ?x=y";
  send_message_to_telegram(bot.session, text);
  auto got = api.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, text);
}

TEST(TelegramAlert, ARefusalIsIgnored) {
  BotApiStandIn api;
  api.status_ = 401;
  BotSession bot(api);
  alert_message_generator(bot.session, "unknown-tags");
  // Exactly one request: the 401 leads to no second attempt, no exception and no console output.
  EXPECT_EQ(api.received().size(), 1u);
  EXPECT_EQ(bot.out.text(), "");
}

}  // namespace
}  // namespace lorvane
