// Saved views and watch lists: what reads, what is refused with which words, and what is stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/books/saved_views.hpp"
#include "fin_app/books/watchlists.hpp"

namespace fin_app::testing {
namespace {

using saved_views::SavedView;
using watchlists::WatchList;

// Checks how saved views and watch lists are read from the JSON text of their settings, what is
// refused on saving, and what is then stored. Views are saved and deleted one by one, so a change
// first reads the stored list and fails if that is unreadable. Watch lists are saved as a whole,
// so the new list simply takes the place of the stored text. Results are compared as text, which
// is either the rendered list or the error's words.
std::string names(const std::vector<SavedView>& views) {
  std::string out;
  for (const auto& v : views) out += (out.empty() ? "" : ",") + v.name;
  return out;
}

// With only a name given, the 30 days make the view valid. Tests of the date range pass
// std::nullopt for the days.
SavedView view(std::string name, std::optional<std::uint32_t> days = 30,
               std::optional<std::string> from = std::nullopt,
               std::optional<std::string> to = std::nullopt) {
  SavedView v;
  v.name = std::move(name);
  v.days = days;
  v.from = std::move(from);
  v.to = std::move(to);
  return v;
}

using SavedViewsTest = AppTest;

TEST_F(SavedViewsTest, StoredListReadsWithDefaultsOrIsUnreadable) {
  // Only the name is required: other fields get defaults, absent days and dates are left out when
  // written, and unknown fields are ignored. An entry may also be an array read by position, where
  // null means no value. Days must fit in 32 unsigned bits, so 4294967295 reads and 4294967296
  // does not. One bad entry makes the whole list unreadable.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"([{"name":"Only"}])",
       R"([{"name":"Only","query":"","onlyUncategorized":false,"side":""}])"},
      {R"([["Arr","q",true,"business",7,null,"2026-01-31"]])",
       R"([{"name":"Arr","query":"q","onlyUncategorized":true,"side":"business","days":7,"to":"2026-01-31"}])"},
      {R"([{"name":"Big","days":4294967295,"extra":1}])",
       R"([{"name":"Big","query":"","onlyUncategorized":false,"side":"","days":4294967295}])"},
      {"[]", "[]"},
      {R"([{"query":"x"}])", "saved views are unreadable: missing field `name`"},
      {R"([{"name":"A","name":"B"}])", "saved views are unreadable: duplicate field `name`"},
      {R"(["A"])", "saved views are unreadable: invalid type: expected struct SavedView"},
      {R"([{"name":"A","days":4294967296}])",
       "saved views are unreadable: invalid value for field `days`: expected an unsigned 32-bit "
       "integer"},
      {R"([{"name":"A","days":-1}])",
       "saved views are unreadable: invalid value for field `days`: expected an unsigned 32-bit "
       "integer"},
      {R"({"name":"A"})", "saved views are unreadable: invalid type: expected a sequence"},
      {"",
       "saved views are unreadable: parse error at line 1, column 1: syntax error while "
       "parsing value - unexpected end of input; expected '[', '{', or a literal"},
  };
  for (const auto& [stored, want] : cases) {
    SCOPED_TRACE(stored);
    set(saved_views::kSetting, stored);
    EXPECT_EQ(outcome(fin_app::saved_views::list(*app), saved_views::write_list), want);
  }
  // A setting that does not exist is an empty list, unlike one holding an empty text, which is a
  // parse error above.
  ASSERT_TRUE(db().delete_setting(saved_views::kSetting));
  EXPECT_EQ(outcome(fin_app::saved_views::list(*app), saved_views::write_list), "[]");
}

TEST_F(SavedViewsTest, SaveChecksTheViewFirst) {
  // The cases share one store and run in order: the last expects "A,B" because the case before it
  // saved A, and the refused ones left nothing behind. A date is checked even when the days alone
  // would do, and it is not trimmed, so a leading space is refused.
  const std::pair<SavedView, std::string_view> cases[] = {
      {view("  "), "Give the view a name."},
      {view("A", std::nullopt, "2026-01-01"), "A view needs a number of days or both dates."},
      {view("A", std::nullopt, std::nullopt, "2026-01-01"),
       "A view needs a number of days or both dates."},
      {view("A", 30, std::nullopt, "2026-13-01"), "Dates must be YYYY-MM-DD."},
      {view("A", std::nullopt, " 2026-01-01", "2026-01-31"), "Dates must be YYYY-MM-DD."},
      {view("A", 30), "A"},
      // The dates are not compared with each other.
      {view("B", std::nullopt, "2026-02-01", "2026-01-01"), "A,B"},
  };
  for (const auto& [v, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(outcome(fin_app::saved_views::save_view(*app, v), names), want);
  }
}

TEST_F(SavedViewsTest, SaveTrimsReplacesByNameAndOrders) {
  SavedView food = view(" Food ");
  food.query = "  cafe  ";
  ASSERT_TRUE(fin_app::saved_views::save_view(*app, food));
  // Both the name and the query are trimmed before they are stored.
  EXPECT_EQ(setting(saved_views::kSetting),
            R"([{"name":"Food","query":"cafe","onlyUncategorized":false,"side":"","days":30}])");

  // Another spelling of the name replaces the view, keeping the new spelling.
  EXPECT_EQ(outcome(fin_app::saved_views::save_view(
                        *app, view("FOOD", std::nullopt, "2026-01-01", "2026-01-31")),
                    names),
            "FOOD");
  // The view is replaced whole, not merged: the query "cafe" and the 30 days of the old one are
  // gone.
  EXPECT_EQ(setting(saved_views::kSetting),
            R"([{"name":"FOOD","query":"","onlyUncategorized":false,"side":"","from":"2026-01-01",)"
            R"("to":"2026-01-31"}])");

  for (const char* n : {"beta", "Gamma", "alpha", "b"})
    ASSERT_TRUE(fin_app::saved_views::save_view(*app, view(n)));
  // The order ignores case; by bytes, FOOD and Gamma would come before alpha.
  EXPECT_EQ(outcome(fin_app::saved_views::list(*app), names), "alpha,b,beta,FOOD,Gamma");
}

TEST_F(SavedViewsTest, ThirtyViewsTakeOnlyReplacements) {
  std::vector<SavedView> thirty;
  for (int i = 0; i < 30; ++i) thirty.push_back(view("View " + std::to_string(i)));
  // Stores all thirty at once, so the limit is reached without going through save_view.
  ASSERT_TRUE(fin_app::saved_views::store_views(*app, thirty));
  EXPECT_EQ(outcome(fin_app::saved_views::save_view(*app, view("New")), names),
            "Keep it to 30 saved views or fewer.");
  // "view 7" differs from the stored "View 7" only in case, so it replaces that view and the count
  // stays at 30.
  const auto replaced = fin_app::saved_views::save_view(*app, view("view 7", 3));
  ASSERT_TRUE(replaced) << replaced.error().text();
  EXPECT_EQ(replaced->size(), 30u);
}

TEST_F(SavedViewsTest, DeleteMatchesTheTrimmedNameInAnyCase) {
  for (const char* n : {"Groceries", "Rent"})
    ASSERT_TRUE(fin_app::saved_views::save_view(*app, view(n)));
  EXPECT_EQ(outcome(fin_app::saved_views::delete_view(*app, " groceries "), names), "Rent");
  // Deleting a name that is not there is no error and returns the list as it stands.
  EXPECT_EQ(outcome(fin_app::saved_views::delete_view(*app, "nothing"), names), "Rent");
  // Reads the list again, to show that the deletion was stored and not just returned.
  EXPECT_EQ(outcome(fin_app::saved_views::list(*app), names), "Rent");
}

TEST_F(SavedViewsTest, UnreadableListBlocksSaveAndDelete) {
  set(saved_views::kSetting, "[1]");
  const std::string unreadable =
      "saved views are unreadable: invalid type: expected struct SavedView";
  EXPECT_EQ(outcome(fin_app::saved_views::save_view(*app, view("A")), names), unreadable);
  EXPECT_EQ(outcome(fin_app::saved_views::delete_view(*app, "A"), names), unreadable);
  // The unreadable text stays exactly as it was, so neither call can wipe out a list it failed to
  // read.
  EXPECT_EQ(setting(saved_views::kSetting), "[1]");
}

using WatchListsTest = AppTest;

// This is the same text that the setting holds, so a result can be compared directly with what was
// stored.
std::string shown(const std::vector<WatchList>& lists) {
  return watchlists::write_list(lists);
}

TEST_F(WatchListsTest, SaveRefusesWithTheFirstFaultAndWritesNothing) {
  set(watchlists::kSetting, R"([{"name":"Old","query":"x"}])");
  // The lists are blank as well as too many; the expected message shows that the number is checked
  // before the entries.
  const std::vector<WatchList> too_many(21, WatchList{"", ""});
  // Entries are checked in order and the first fault is reported, so the repeated name wins over
  // the blank entry after it. Names are compared trimmed and without regard to case, and the
  // message uses the trimmed spelling of the repeat.
  const std::pair<std::vector<WatchList>, std::string_view> cases[] = {
      {too_many, "Keep it to 20 watch lists or fewer."},
      {{{"Coffee", "cafe"}, {"Blank", "   "}},
       "Give each watch list a name and something to look for."},
      {{{" ", "cafe"}}, "Give each watch list a name and something to look for."},
      {{{"Coffee", "cafe"}, {" COFFEE ", "beans"}, {"", ""}},
       "You already have a watch list called COFFEE."},
  };
  for (const auto& [lists, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(outcome(fin_app::watchlists::save_watch_lists(*app, lists), shown), want);
    // The earlier list must survive a refusal, even when some entries before the fault were good.
    EXPECT_EQ(setting(watchlists::kSetting), R"([{"name":"Old","query":"x"}])");
  }
}

TEST_F(WatchListsTest, SavesTrimmedInTheGivenOrder) {
  const std::vector<WatchList> lists{{" Zoo ", " tickets "}, {"Apple", "store"}};
  // Zoo stays ahead of Apple: watch lists keep the order given, while saved views are sorted.
  const std::string want = R"([{"name":"Zoo","query":"tickets"},{"name":"Apple","query":"store"}])";
  EXPECT_EQ(outcome(fin_app::watchlists::save_watch_lists(*app, lists), shown), want);
  EXPECT_EQ(setting(watchlists::kSetting), want);
  EXPECT_EQ(outcome(fin_app::watchlists::list(*app), shown), want);
  // Twenty lists are within the limit, so the complaint is now about the blank names and no longer
  // about the number.
  EXPECT_EQ(outcome(fin_app::watchlists::save_watch_lists(
                        *app, std::vector<WatchList>(20, WatchList{"", ""})),
                    shown),
            "Give each watch list a name and something to look for.");
}

TEST_F(WatchListsTest, ReadingAndOverwritingAnUnreadableList) {
  EXPECT_EQ(outcome(fin_app::watchlists::list(*app), shown), "[]");
  // Both fields are required here, and the array form is read by position.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"([["A","b"]])", R"([{"name":"A","query":"b"}])"},
      {R"([{"name":"A"}])", "saved watch lists are unreadable: missing field `query`"},
      {R"([true])", "saved watch lists are unreadable: invalid type: expected struct WatchList"},
  };
  for (const auto& [stored, want] : cases) {
    SCOPED_TRACE(stored);
    set(watchlists::kSetting, stored);
    EXPECT_EQ(outcome(fin_app::watchlists::list(*app), shown), want);
  }
  // The setting still holds the unreadable text of the last case. Saving succeeds anyway, because
  // the new list does not depend on the old one.
  ASSERT_TRUE(fin_app::watchlists::save_watch_lists(*app, {{"New", "x"}}));
  EXPECT_EQ(outcome(fin_app::watchlists::list(*app), shown), R"([{"name":"New","query":"x"}])");
}

}  // namespace
}  // namespace fin_app::testing
