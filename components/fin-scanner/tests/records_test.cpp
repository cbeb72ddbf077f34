#include "fin_scanner/records.hpp"

#include <gtest/gtest.h>

namespace {

using fin_scanner::ScanError;
using fin_scanner::Scanner;
using fin_scanner::ScanOptions;
using fin_scanner::Source;

TEST(ScanError, DisplayTexts) {
  const std::pair<ScanError, const char*> cases[] = {
      {ScanError::no_answer(),
       "The scanner didn't answer. Check it's on and on the same network, then try again."},
      {ScanError::busy(), "The scanner is busy. Wait for it to finish, then try again."},
      {ScanError::no_paper(), "There's no paper in the feeder."},
      {ScanError::jammed(), "The feeder jammed. Clear it, then scan the rest."},
      {ScanError::cover_open(), "The scanner's cover or feeder is open."},
      {ScanError::gone(), "That scanner isn't available any more. Pick it again from the list."},
      {ScanError::failed("no pages came back"), "Scanning failed: no pages came back"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.text(), text);
}

std::string read_scanner(std::string_view text) {
  const auto json = fin_core::json::parse(text);
  if (!json) return json.error();
  const auto s = fin_scanner::scanner_from_json(*json);
  return s ? fin_core::json::write(fin_scanner::to_json(*s)) : s.error();
}

std::string read_options(std::string_view text) {
  const auto json = fin_core::json::parse(text);
  if (!json) return json.error();
  const auto o = fin_scanner::options_from_json(*json);
  return o ? fin_core::json::write(fin_scanner::to_json(*o)) : o.error();
}

TEST(ScannerJson, ReadsObjectsAndArraysStrictly) {
  const std::string full =
      R"({"id":"escl:http://10.0.0.7/eSCL","name":"Office","connection":"Network","feeder":true,"duplex":false,"glass":true})";
  const std::pair<std::string_view, std::string> cases[] = {
      {full, full},
      {R"({"glass":true,"duplex":false,"feeder":true,"connection":"Network","name":"Office","id":"escl:http://10.0.0.7/eSCL","seen":3})",
       full},
      {R"(["escl:http://10.0.0.7/eSCL","Office","Network",true,false,true])", full},
      {R"(["escl:http://10.0.0.7/eSCL","Office","Network",true,false])", "missing field `glass`"},
      {R"({"id":"icc:test:0","name":"x","connection":"This computer","feeder":true,"duplex":true})",
       "missing field `glass`"},
      {R"({"id":"a","id":"b","name":"x","connection":"c","feeder":true,"duplex":true,"glass":true})",
       "duplicate field `id`"},
      {R"({"id":7,"name":"x","connection":"c","feeder":true,"duplex":true,"glass":true})",
       "invalid type for field `id`: expected a string"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_scanner(text), want);
  }
}

TEST(ScanOptionsJson, ReadsObjectsAndArraysStrictly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"source":"auto","duplex":false,"color":true,"dpi":300})",
       R"({"source":"auto","duplex":false,"color":true,"dpi":300})"},
      {R"({"source":"glass","duplex":true,"color":false,"dpi":150,"paper":"A4"})",
       R"({"source":"glass","duplex":true,"color":false,"dpi":150})"},
      {R"(["feeder",true,true,4294967295])",
       R"({"source":"feeder","duplex":true,"color":true,"dpi":4294967295})"},
      {R"({"source":"auto","duplex":false,"color":true})", "missing field `dpi`"},
      {R"({"source":"Auto","duplex":false,"color":true,"dpi":300})",
       "unknown variant `Auto`, expected one of `auto`, `feeder`, `glass`"},
      {R"({"source":"auto","duplex":false,"color":true,"dpi":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"source":"auto","duplex":false,"color":true,"dpi":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"(["auto",false,true,300,1])", "invalid length 5, expected 4 elements"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_options(text), want);
  }
}

}  // namespace
