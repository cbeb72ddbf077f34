/*
 * Fixes the text formats that pass between the app and the page where a bank is linked. The
 * outgoing address carries a token and a state, both percent-encoded; the link that comes back
 * counts only if its state equals the one given. decode is the tolerant counterpart of encode and
 * keeps what it can't read as an escape. Tables pair each input with its exact result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fin_plaid/link.hpp"

namespace plaid_link = fin_plaid::link;

namespace {

TEST(LinkEncoding, EncodeEscapesAllButUnreserved) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"abc-._~XYZ09", "abc-._~XYZ09"},
      {"a b+c/d=e&f", "a%20b%2Bc%2Fd%3De%26f"},
      {"caf\u00e9", "caf%C3%A9"},  // each byte of a two-byte letter
      {"%", "%25"},
      {"", ""},
  };
  for (const auto& [value, want] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(plaid_link::encode(value), want);
    // The round trip holds for spaces and plus signs because encode writes them as %20 and %2B; a
    // bare "+" would come back from decode as a space.
    EXPECT_EQ(plaid_link::decode(plaid_link::encode(value)), value);
  }
}

TEST(LinkEncoding, DecodeNeverFails) {
  // Bytes are collected before they are read as UTF-8: %e2%82%ac gives one euro sign, while a lone
  // %FF is no valid sequence and becomes the replacement character.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a+b", "a b"},
      {"%2B", "+"},
      {"%2b", "+"},
      {"100%", "100%"},  // a "%" at the end stays
      {"%4", "%4"},      // one digit is not enough
      {"%zz", "%zz"},
      {"%%41", "%A"},  // the first "%" stays and the next is read normally
      {"%e2%82%ac", "\u20ac"},
      {"%FF", "\uFFFD"},
      {"caf\u00e9", "caf\u00e9"},
  };
  for (const auto& [value, want] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(plaid_link::decode(value), want);
  }
}

TEST(LinkPage, AddressDropsTrailingSlashesAndEncodes) {
  // The base "///" loses all its slashes, which leaves a path with no host. The state "x&y z" must
  // come out as x%26y%20z, or its "&" would start another parameter.
  const std::tuple<std::string_view, std::string_view, std::string_view, std::string_view> cases[] =
      {
          {"https://p.example", "lt", "s", "https://p.example/link?token=lt&state=s"},
          {"https://p.example/", "lt", "s", "https://p.example/link?token=lt&state=s"},
          {"https://p.example//", "lt", "s", "https://p.example/link?token=lt&state=s"},
          {"///", "lt", "s", "/link?token=lt&state=s"},
          {"https://p.example", "a+b/c=d", "x&y z",
           "https://p.example/link?token=a%2Bb%2Fc%3Dd&state=x%26y%20z"},
      };
  for (const auto& [base, token, state, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(plaid_link::page_url(base, token, state), want);
  }
}

TEST(LinkReturn, ReadsTheFirstLinkThatPasses) {
  const std::string ok = "marlow://plaid?public_token=pt&institution=Hill%20Bank&state=s1";
  struct Case {
    std::vector<std::string> urls;
    std::string_view state;
    std::string_view want;
  };
  const Case cases[] = {
      {{ok}, "s1", "pt|Hill Bank"},
      {{ok}, "", "none"},  // no link in progress
      {{"marlow://plaid?public_token=pt&state="}, "", "none"},
      {{}, "s1", "none"},
      {{"marlow://Plaid?public_token=pt&state=s1"}, "s1", "none"},
      {{"marlow://plaid/?public_token=pt&state=s1"}, "s1", "none"},
      {{"MARLOW://plaid?public_token=pt&state=s1"}, "s1", "none"},
      {{"marlow://plaid?public_token=pt&state=s2", ok}, "s1", "pt|Hill Bank"},
      {{"marlow://plaid?public_token=pt&state=s1#x"}, "s1", "none"},  // "#" is part of the state
      {{"marlow://plaid?public_token=pt&state=s%31"}, "s1", "pt|Bank"},
      {{"marlow://plaid?public_token=pt&institution=%20%20&state=s1"}, "s1", "pt|Bank"},
      {{"marlow://plaid?public_token=pt&institution=&state=s1"}, "s1", "pt|Bank"},
      {{"marlow://plaid?public_token=pt&institution=+Hill&state=s1"}, "s1", "pt| Hill"},
      {{"marlow://plaid?public_token=&state=s1"}, "s1", "none"},
      {{"marlow://plaid?public_token&state=s1"}, "s1", "none"},
      {{"marlow://plaid?state=s1"}, "s1", "none"},
      {{"marlow://plaid?public%5Ftoken=pt&state=s1"}, "s1", "none"},  // keys compare undecoded
      {{"marlow://plaid?public_token=+&state=s1"}, "s1", " |Bank"},   // not trimmed
      {{"marlow://plaid?public_token=a&&x=1&public_token=b&state=s1"}, "s1", "b|Bank"},
  };
  for (const Case& c : cases) {
    // front() on an empty vector is undefined, so the row without links needs its own label.
    SCOPED_TRACE(c.urls.empty() ? "no urls" : c.urls.front());
    const auto got = plaid_link::parse_return(c.urls, c.state);
    EXPECT_EQ(got ? got->public_token + "|" + got->institution : "none", c.want);
  }
}

TEST(LinkReturn, EventPayloadAndFreshStates) {
  EXPECT_EQ(fin_core::json::write(plaid_link::to_json({"pt", "Hill"})),
            R"({"publicToken":"pt","institution":"Hill"})");
  const std::string a = plaid_link::new_state();
  const std::string b = plaid_link::new_state();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

}  // namespace
