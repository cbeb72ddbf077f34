// Erasing all data: the confirmation, the bank-link guard, what goes, what stays, and the
// in-memory state put back to a first run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/books/setup.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/library/library.hpp"
#include "fin_app/services/erase.hpp"
#include "fin_app/services/terms.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/outbox.hpp"

namespace fin_app::testing {
namespace {

// Passed to `outcome` as the formatter for a successful erase, whose value is already the text to
// show. The tests can then compare success and refusal alike as one string.
std::string note(const std::string& s) {
  return s;
}

// Each test starts from books that hold one account, one line, a user rule, a budget and accepted
// terms, so there is something to lose in the store and in memory. The counts of 1 expected after
// a refused or failed erase come from here.
class EraseTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    set("user_rules",
        R"([{"contains":"corner cafe","category":"Coffee","direction":null,"user":true}])");
    // The rule was written straight to the settings, so the app is reopened before its in-memory
    // rules are expected to hold it. Without a loaded rule, the later checks that an erase clears
    // the rules would pass for nothing.
    reopen();
    ASSERT_FALSE(app->rules().user_rules().empty());
    const auto a = account("Checking");
    line(a, "2026-03-01", -500, "Corner Cafe", "Coffee");
    set("budgets", R"({"monthly":{"Coffee":5000},"rollover":[]})");
    ASSERT_TRUE(fin_app::terms::accept_terms(*app, "v2"));
  }

  std::vector<fin_db::ledger::Txn> all_lines() {
    auto lines = fin_db::lines::txns_between(db(), business::far_past(), business::far_future());
    EXPECT_TRUE(lines) << lines.error().text();
    // A failed read gives an empty list, which alone would look like erased books; the expectation
    // above has already failed the test by then.
    return lines.value_or(std::vector<fin_db::ledger::Txn>{});
  }

  std::size_t account_count() {
    const auto accounts = fin_app::accounts::list(*app);
    EXPECT_TRUE(accounts) << accounts.error().text();
    return accounts ? accounts->size() : 0;
  }
};

TEST_F(EraseTest, RefusesWithoutTheWordOrWhileBanksAreLinked) {
  // The word must match whole and in capitals: lower case, an extra character, nothing at all and
  // a space inside are each refused. Only blanks around it are forgiven, as the next test shows
  // with "  DELETE \n".
  for (const char* word : {"delete", "DELETE!", "", "DEL ETE"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(outcome(fin_app::erase::erase_all_data(*app, word), note), "Type DELETE to confirm.");
  }
  set("bank.items", R"([{"itemId":"i1","institution":"Hill Bank","status":"active"}])");
  EXPECT_EQ(outcome(fin_app::erase::erase_all_data(*app, "DELETE"), note),
            "Unlink your banks on the Banks page first, so their sign-ins are removed too. Then "
            "erase.");
  set("bank.items", "{");
  // A bank list that can't be parsed stops the erase with the parser's own message instead of
  // counting as no banks linked. The text "{" ends after one character, hence column 2.
  EXPECT_EQ(outcome(fin_app::erase::erase_all_data(*app, "DELETE"), note),
            "parse error at line 1, column 2: syntax error while parsing object key - unexpected "
            "end of input; expected string "
            "literal");
  // Six refused calls later, the account and the budget are as SetUp left them.
  EXPECT_EQ(account_count(), 1u);
  EXPECT_EQ(setting("budgets"), R"({"monthly":{"Coffee":5000},"rollover":[]})");
}

TEST_F(EraseTest, ErasesAllButTheTermsAndSaysWhatStaysOnDisk) {
  // Sync is switched on so that the check for an empty outbox further down means something.
  ASSERT_TRUE(fin_db::outbox::set_sync_enabled(db(), true));
  set("bank.items", "[]");
  EXPECT_EQ(outcome(fin_app::erase::erase_all_data(*app, "  DELETE \n"), note),
            "Your data in Marlow is erased. These stay on this computer until you delete them: "
            "the Backups and Exports folders in Marlow's data folder, and the files in your "
            "document library.");
  EXPECT_EQ(account_count(), 0u);
  EXPECT_TRUE(all_lines().empty());
  EXPECT_EQ(setting("budgets"), "(absent)");
  EXPECT_EQ(setting("user_rules"), "(absent)");
  const auto terms = fin_app::terms::terms_acceptance(*app);
  ASSERT_TRUE(terms && *terms);
  // The first dereference opens the result, the second the optional acceptance in it; both were
  // checked just above.
  EXPECT_EQ((*terms)->version, "v2");
  // The category list stays.
  const auto categories = fin_db::accounts::category_names(db());
  ASSERT_TRUE(categories);
  EXPECT_NE(std::find(categories->begin(), categories->end(), "Coffee"), categories->end());
  // The household was left first: nothing of the erase went to the outbox.
  const auto changes = fin_db::outbox::sync_changes(db());
  ASSERT_TRUE(changes) << changes.error().text();
  EXPECT_TRUE(changes->empty());
  // A first run again, in memory too.
  EXPECT_TRUE(app->rules().user_rules().empty());
  // The rules in memory must equal the starter set, not merely lack the user's rule, and this is
  // checked without reopening the app.
  EXPECT_EQ(app->rules().rules(), fin_ledger::rules::RuleSet::starter().rules());
  const auto s = fin_app::setup::setup_progress(*app);
  ASSERT_TRUE(s);
  // The terms kept from before do not count as a finished setup step.
  EXPECT_EQ(s->done, 0u);
}

TEST_F(EraseTest, AFailedEraseKeepsTheBooksAndTheRules) {
  // SQLite runs this trigger for each account row about to be deleted, so it needs the account
  // from SetUp to fire. The erase then fails partway, and the checks below find the line, the
  // budget and the account all still there, whatever order the deletes ran in.
  ASSERT_EQ(sql("CREATE TRIGGER keep_accounts BEFORE DELETE ON account "
                "BEGIN SELECT RAISE(ABORT, 'accounts stay'); END"),
            "");
  EXPECT_EQ(outcome(fin_app::erase::erase_all_data(*app, "DELETE"), note),
            "database error: accounts stay");
  EXPECT_EQ(account_count(), 1u);
  EXPECT_EQ(all_lines().size(), 1u);
  EXPECT_EQ(setting("budgets"), R"({"monthly":{"Coffee":5000},"rollover":[]})");
  // The rules in memory must not be reset when the store kept its data, or the two would disagree
  // until the next start.
  EXPECT_FALSE(app->rules().user_rules().empty());
}

TEST_F(EraseTest, PutsTheLibraryBackToTheDefaultAndNamesTheOneThatWasInUse) {
  const auto chosen = (dir / "Chosen").string();
  set("library_folder", chosen);
  // The setting is stored first because this call is given only the default folder; the assertion
  // below shows that the stored choice wins over it.
  fin_app::library::with_library(*app, dir / "Default");
  ASSERT_EQ(app->library(), std::filesystem::path(chosen));
  // The message names the chosen folder although the setting holding it is gone once the erase
  // succeeds.
  EXPECT_EQ(outcome(fin_app::erase::erase_all_data(*app, "DELETE"), note),
            "Your data in Marlow is erased. These stay on this computer until you delete them: "
            "the Backups and Exports folders in Marlow's data folder, and the files in your "
            "document library (" +
                chosen + ").");
  EXPECT_EQ(app->library(), dir / "Default");
  EXPECT_EQ(setting("library_folder"), "(absent)");
}

TEST(EraseNote, NamesTheLibraryInUse) {
  EXPECT_EQ(erase::remains_note(std::filesystem::path("/home/ann/Documents/Marlow")),
            "Your data in Marlow is erased. These stay on this computer until you delete them: "
            "the Backups and Exports folders in Marlow's data folder, and the files in your "
            "document library (/home/ann/Documents/Marlow).");
}

}  // namespace
}  // namespace fin_app::testing
