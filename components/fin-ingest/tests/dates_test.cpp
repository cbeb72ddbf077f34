/*
 * Checks reading one date from a whole text and finding dates inside longer text. Two helpers turn
 * the results into strings, so the tables hold plain text pairs that a loop compares row by row.
 */
#include "fin_ingest/dates.hpp"

#include <gtest/gtest.h>

#include "outcome.hpp"

namespace fin_ingest {
namespace {

using fin_core::day::format_day;

// A text that is no date becomes the word none, so rejections sit in the same table as dates.
std::string read(std::string_view text) {
  const auto d = dates::parse_date(text);
  return d ? format_day(*d) : "none";
}

std::string all_in(std::string_view text) {
  std::string out;
  for (const auto d : dates::dates_in(text)) out += (out.empty() ? "" : " ") + format_day(d);
  return out;
}

TEST(ParseDate, EveryFormInOrder) {
  // Two-digit years split at 70: 69 becomes 2069 and 70 becomes 1970. Eight bare digits are a
  // date, seven or nine are not. Text left over after a date, such as T10:00, rejects the whole.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" 2024-01-15 ", "2024-01-15"},
      {"2024-1-5", "2024-01-05"},
      {"01/15/2024", "2024-01-15"},
      {"01/15/24", "2024-01-15"},
      {"1/5/69", "2069-01-05"},
      {"1/5/70", "1970-01-05"},
      {"15-Jan-2024", "2024-01-15"},
      {"15-JAN-2024", "2024-01-15"},
      {"Jan 15, 2024", "2024-01-15"},
      {"jan 15, 2024", "2024-01-15"},
      {"January 15, 2024", "2024-01-15"},
      {"Jan 15 2024", "2024-01-15"},
      {"SEPTEMBER 3 2024", "2024-09-03"},
      {"2024/01/15", "2024-01-15"},
      {"01-15-2024", "2024-01-15"},
      {"20240115", "2024-01-15"},
      {"05/01/2024", "2024-05-01"},  // month first, always
      {"15/01/2024", "none"},
      {"01/15/1899", "none"},
      {"18991231", "none"},
      {"2024-02-30", "none"},
      {"2024-01-15T10:00", "none"},
      {"Sept 15, 2024", "none"},
      {"Jan 15", "none"},
      {"2024011", "none"},
      {"202401150", "none"},
      {"", "none"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read(text), want);
  }
}

TEST(DatesIn, FindsSeveralWordDatesInTextOrder) {
  // Jan. 1 carries no year of its own and yields nothing, so only Jan. 31, 2024 comes out. A
  // repeated date is kept twice, and a closing mark such as ; or ) does not hide one.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Statement period: Jan. 1 - Jan. 31, 2024", "2024-01-31"},
      {"Due 02/15/2024 (paid 02/10/2024)", "2024-02-15 2024-02-10"},
      {"From March 3, 2024 to\u00a0March 3, 2024.", "2024-03-03 2024-03-03"},
      {"Account 12345678 opened", ""},  // a number that is no date
      {"Printed 2024-05-01; due 6/1/24:", "2024-05-01 2024-06-01"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(all_in(text), want);
  }
}

}  // namespace
}  // namespace fin_ingest
