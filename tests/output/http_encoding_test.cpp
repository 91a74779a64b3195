#include <gtest/gtest.h>

#include "output/http_client.h"

namespace lorvane {
namespace {

TEST(Base64, EncodesTheStandardVectorsWithPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff", 2), "AP8="},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base64_encode(in), out) << in;
}

TEST(Base64, BasicAuthorizationJoinsLoginAndPasswordWithAColon) {
  const HttpHeader h = basic_authorization("root", "p:w");
  EXPECT_EQ(h.name, "Authorization");
  EXPECT_EQ(h.value, "basic cm9vdDpwOnc=");
}

TEST(UrlOrigin, KeepsSchemeHostAndPortOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://api.example.org/bot123:ABC/sendMessage?text=x", "https://api.example.org"},
      {"http://user:secret@127.0.0.1:5984/orders", "http://127.0.0.1:5984"},
      {"not a url", "(invalid address)"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(url_origin(in), out) << in;
}

TEST(UrlEscape, EncodesEveryByteButTheUnreservedCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b&c=d#e?f/g+h%", "a%20b%26c%3Dd%23e%3Ff%2Fg%2Bh%25"},
      {"\"\u0426\u0435\"", "%22%D0%A6%D0%B5%22"},
      {"-100123", "-100123"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(url_escape(in), out) << in;
}

}  // namespace
}  // namespace lorvane
