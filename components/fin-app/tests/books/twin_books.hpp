// twin_books.hpp: the application's books beside twin books in the same folder, for tests that
// make one change to both, mark each its own way and compare every line's marks.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app_fixture.hpp"
#include "fin_db/marking_reads.hpp"

namespace fin_app::testing {

// Every line with its marks, by day then id.
inline std::vector<fin_db::marking_reads::MarkLine> lines_of(App& books) {
  auto lines = fin_db::marking_reads::lines_between(
      books.db(), {day("1900-01-01"), day("2999-12-31"), std::nullopt});
  EXPECT_TRUE(lines) << lines.error().text();
  return lines.value_or(std::vector<fin_db::marking_reads::MarkLine>{});
}

class TwinBooks : public AppTest {
 protected:
  void SetUp() override {
    clock->set(day("2026-12-31"));
    AppTest::SetUp();
    auto db = fin_db::Db::open_encrypted(dir / "whole.db", kKey);
    ASSERT_TRUE(db) << db.error().text();
    whole.emplace(std::move(*db), clock);
  }

  // NOLINTNEXTLINE(readability-identifier-naming): named as the tests' books are
  std::optional<App> whole;
};

}  // namespace fin_app::testing
