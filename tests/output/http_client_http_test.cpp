#include "output/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/error.h"
#include "output/recording_server.h"

namespace lorvane {
namespace {

using testing::RecordingServer;

TEST(HttpClient, PostSendsBodyAndHeadersAndReturnsTheReply) {
  RecordingServer server([](const httplib::Request&, httplib::Response& res) {
    res.status = 202;
    res.set_header("X-Reply", "yes");
    res.set_content("accepted", "text/plain; charset=utf-8");
  });
  HttpClient client;
  const HttpResponse reply = client.post(server.url("/db?x=1"), R"({"a":1})", {{"X-Trace", "abc"}});

  EXPECT_EQ(reply.code, 202);
  EXPECT_EQ(reply.raw, "accepted");
  EXPECT_EQ(reply.header("x-reply"), "yes");
  EXPECT_EQ(reply.content_type(), "text/plain");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/db");
  EXPECT_EQ(requests[0].body, R"({"a":1})");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("X-Trace"), "abc");
  EXPECT_FALSE(requests[0].has_header("Authorization"));
}

TEST(HttpClient, AnErrorStatusIsAReplyNotAFailure) {
  RecordingServer server([](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("broken", "text/plain");
  });
  HttpClient client;
  // One client serves several requests in a row.
  for (int i = 0; i < 2; ++i) {
    const HttpResponse reply = client.get(server.url("/x"));
    EXPECT_EQ(reply.code, 500);
    EXPECT_EQ(reply.raw, "broken");
  }
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(HttpClient, AGivenContentTypeIsKept) {
  RecordingServer server;
  send_request(
      HttpRequest{HttpMethod::Put, server.url("/db"), {{"Content-Type", "text/plain"}}, "x"});
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].header("Content-Type"), "text/plain");
}

TEST(HttpClient, AnUnreachableServerRaisesWithoutShowingPathOrQuery) {
  std::string url;
  {
    RecordingServer closed;  // take a port that was free, then close it again
    url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/botSECRET/sendMessage?x=1";
  }
  try {
    send_request(HttpRequest{HttpMethod::Post, url, {}, "{}"});
    FAIL() << "no error raised";
  } catch (const Error& e) {
    const std::string text = e.value().message();
    EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
  }
}

TEST(HttpClient, ATimeOutRaises) {
  RecordingServer server([](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    res.status = 200;
  });
  HttpClient client(HttpOptions{1});
  EXPECT_THROW(client.get(server.url("/slow")), Error);
}

}  // namespace
}  // namespace lorvane
