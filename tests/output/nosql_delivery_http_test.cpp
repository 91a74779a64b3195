// send-json-to-nosql against the document store on loopback (LORVANE_NOSQL_URL), a store of the
// test's own for authentication, and a recording server for what exactly is sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "output/document_store.h"
#include "output/http_client.h"
#include "output/json_output.h"
#include "output/output_session.h"
#include "output/recording_server.h"

namespace lorvane {
namespace {

using testing::OutputSession;
using testing::RecordingServer;

constexpr const char* kOrder = R"(sub-section: orders
  data: [id: "A-7" items: [item: [qty: 5] item: [qty: none]]])";

std::string shared_store_url() {
  const char* url = std::getenv("LORVANE_NOSQL_URL");
  return url ? url : "";
}

std::string unique_database(const char* stem) {
  static int counter = 0;
  return std::string(stem) + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

int create_database(const std::string& url, std::vector<HttpHeader> headers = {}) {
  return send_request(HttpRequest{HttpMethod::Put, url, std::move(headers), ""}).code;
}

TEST(NoSqlDelivery, PostsTheDocumentToTheSubsectionDatabase) {
  if (shared_store_url().empty()) GTEST_SKIP() << "LORVANE_NOSQL_URL is not set";
  const std::string db = unique_database("orders");
  ASSERT_EQ(create_database(shared_store_url() + db), 201);

  OutputSession out(kOrder);
  out.session.parser_state.sub_section_name = Value::word(db);
  out.session.config.nosql_url = shared_store_url();
  out.session.config.nosql_login = "";
  ASSERT_EQ(send_json_to_nosql(out.session), std::nullopt) << out.console();
  EXPECT_EQ(out.console(), "send-json-to-nosql\n[SUCCESS] Data was sended to NoSQL: " +
                               shared_store_url() + db + "\n");

  const HttpResponse stored = send_request(HttpRequest{
      HttpMethod::Get, shared_store_url() + db + "/_all_docs?include_docs=true", {}, ""});
  EXPECT_NE(stored.raw.find(R"("items":[{"qty":5},{"qty":null}])"), std::string::npos)
      << stored.raw;
  send_request(HttpRequest{HttpMethod::Delete, shared_store_url() + db, {}, ""});
}

TEST(NoSqlDelivery, WithoutAppendingTheAddressIsUsedAlone) {
  if (shared_store_url().empty()) GTEST_SKIP() << "LORVANE_NOSQL_URL is not set";
  const std::string db = unique_database("plain");
  ASSERT_EQ(create_database(shared_store_url() + db), 201);
  OutputSession out(kOrder);
  out.session.config.nosql_url = shared_store_url() + db;
  out.session.config.append_subsection_name_to_nosql_url = false;
  out.session.config.nosql_login = "";
  EXPECT_EQ(send_json_to_nosql(out.session), std::nullopt) << out.console();
  send_request(HttpRequest{HttpMethod::Delete, shared_store_url() + db, {}, ""});
}

TEST(NoSqlDelivery, AMissingDatabaseIsAFailure) {
  if (shared_store_url().empty()) GTEST_SKIP() << "LORVANE_NOSQL_URL is not set";
  OutputSession out(kOrder);
  out.session.parser_state.sub_section_name = Value::word(unique_database("missing"));
  out.session.config.nosql_url = shared_store_url();
  out.session.config.nosql_login = "";
  const MaybeError result = send_json_to_nosql(out.session);
  ASSERT_TRUE(result);
  const std::string expected = "[ERROR] NoSQL response: 404 url: " + nosql_target_url(out.session);
  EXPECT_EQ(result->message(), expected);
  EXPECT_NE(out.console().find(expected + "\n"), std::string::npos);
}

TEST(NoSqlDelivery, BasicAuthenticationAgainstAStoreWithAnAdmin) {
  testing::OwnDocumentStore store;
  if (!store.ready()) GTEST_SKIP() << "pouchdb-server could not be started";
  ASSERT_EQ(
      send_request(
          HttpRequest{HttpMethod::Put, store.url() + "_config/admins/admin", {}, "\"secret\""})
          .code,
      200);
  ASSERT_EQ(create_database(store.url() + "orders", {basic_authorization("admin", "secret")}), 201);

  OutputSession out(kOrder);
  out.session.config.nosql_url = store.url();
  out.session.config.nosql_login = "admin";
  out.session.config.nosql_pass = "secret";
  EXPECT_EQ(send_json_to_nosql(out.session), std::nullopt) << out.console();

  out.session.config.nosql_pass = "wrong";
  const MaybeError refused = send_json_to_nosql(out.session);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message(), "[ERROR] NoSQL response: 401 url: " + store.url() + "orders");
}

TEST(NoSqlDelivery, AnUnreachableStoreGivesTheHttpError) {
  int port;
  {
    RecordingServer closed;
    port = closed.port();
  }
  OutputSession out(kOrder);
  out.session.config.nosql_url = "http://127.0.0.1:" + std::to_string(port) + "/";
  const MaybeError result = send_json_to_nosql(out.session);
  ASSERT_TRUE(result);
  EXPECT_NE(result->message().find("127.0.0.1:" + std::to_string(port)), std::string::npos)
      << result->message();
  EXPECT_NE(out.console().find("[ERROR] " + result->message()), std::string::npos);
}

TEST(NoSqlDelivery, SendsCompactJsonAndNoAuthorizationWithoutALogin) {
  RecordingServer server;
  OutputSession out(kOrder);
  out.session.config.nosql_url = server.url("/base/");
  out.session.config.nosql_login = "";
  out.session.config.nosql_pass = "set-but-unused";
  ASSERT_EQ(send_json_to_nosql(out.session), std::nullopt) << out.console();

  out.session.config.nosql_login = "root";
  out.session.config.nosql_pass = "p";
  ASSERT_EQ(send_json_to_nosql(out.session), std::nullopt);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/base/orders");
  EXPECT_EQ(requests[0].body, R"({"id":"A-7","items":[{"qty":5},{"qty":null}]})");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(requests[0].has_header("Authorization"));
  EXPECT_EQ(requests[1].header("Authorization"), "basic cm9vdDpw");
}

TEST(NoSqlDelivery, OnlyTwoHundredTwoHundredOneAndTwoHundredTwoSucceed) {
  int status = 0;
  RecordingServer server(
      [&status](const httplib::Request&, httplib::Response& res) { res.status = status; });
  const std::pair<int, bool> cases[] = {{200, true},  {201, true},  {202, true},
                                        {204, false}, {409, false}, {500, false}};
  for (const auto& [code, succeeds] : cases) {
    status = code;
    OutputSession out(kOrder);
    out.session.config.nosql_url = server.url("/");
    EXPECT_EQ(!send_json_to_nosql(out.session).has_value(), succeeds) << code;
  }
}

TEST(NoSqlDelivery, RefusesBeforeSendingWithoutAddressOrDocument) {
  RecordingServer server;
  const std::pair<std::string, std::string> cases[] = {{"", kOrder}, {" ", kOrder}};
  for (const auto& [url, notation] : cases) {
    OutputSession out(notation);
    out.session.config.nosql_url = url;
    const MaybeError result = send_json_to_nosql(out.session);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->message(), "Empty-NoSQL-credentials");
    EXPECT_EQ(out.console(), "send-json-to-nosql\n[ERROR] Empty-NoSQL-credentials\n");
  }
  OutputSession empty("sub-section: orders data: []");
  empty.session.config.nosql_url = server.url("/");
  const MaybeError result = send_json_to_nosql(empty.session);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message(), "Error-Data-Is-Empty");
  EXPECT_TRUE(server.requests().empty());
}

TEST(NoSqlDelivery, MessagesDoNotShowCredentialsOfTheAddress) {
  RecordingServer server([](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  OutputSession out(kOrder);
  out.session.config.nosql_url =
      "http://user:hidden@127.0.0.1:" + std::to_string(server.port()) + "/";
  const MaybeError result = send_json_to_nosql(out.session);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message().find("hidden"), std::string::npos) << result->message();
  EXPECT_EQ(out.console().find("hidden"), std::string::npos);
}

}  // namespace
}  // namespace lorvane
