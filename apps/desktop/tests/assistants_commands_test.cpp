// The Assistants page's commands and Ask's batch commands through the dispatcher: the page as
// answered, deciding suggestions, and Claude Desktop's settings file with its backup.
#include <gtest/gtest.h>

#include <filesystem>

#include "assistants.hpp"
#include "commands_fixture.hpp"
#include "fin_app/assistants/assistant_access.hpp"
#include "fin_app/assistants/proposals.hpp"
#include "fin_core/atomic_file.hpp"
#include "test_doubles.hpp"

namespace marlow_desktop_lib::testing {
namespace {

namespace fs = std::filesystem;
namespace p = fin_app::proposals;
using Json = fin_core::json::Json;

// Both variables point into the test's own folder, so a command that looks for Claude Desktop's
// settings finds the file the test writes and not the one of whoever runs the tests. The base
// class is built first, which is why its folder can already be used in the initialisers.
class AssistantCommands : public CommandsTest {
 protected:
  AssistantCommands()
      : home_var_("HOME", (folder.path() / "home").string()),
        config_var_("XDG_CONFIG_HOME", (folder.path() / "home/.config").string()) {}
  // This has to spell the same path the program derives from XDG_CONFIG_HOME; the first test
  // compares the two through claudeConfigPath.
  fs::path settings() const {
    return folder.path() / "home/.config/Claude/claude_desktop_config.json";
  }
  // Stores a suggestion straight in the books, without going through a command, and hands back its
  // id for the deciding commands. Without a batch it stands alone; with one it belongs to that
  // group of Ask suggestions.
  std::string budget_proposal(std::optional<std::string_view> batch = std::nullopt) {
    return books->with([&](fin_app::App& a) {
      auto made = p::store_proposal(a, p::BudgetChange{"Dining", 20000}, "<i>why</i>", batch);
      EXPECT_TRUE(made) << made.error().text();
      // EXPECT_TRUE records a failure but does not leave the lambda, so a failed store still has
      // to return something: an empty id, without touching the missing value.
      return made ? made->id : std::string();
    });
  }
  EnvVar home_var_;
  EnvVar config_var_;
};

TEST_F(AssistantCommands, ThePageTheSwitchesAndTheDecisions) {
  const Json page = value("assistants_page");
  EXPECT_EQ(page.begin().key(), "access");
  EXPECT_EQ(page["access"]["enabled"], false);
  EXPECT_EQ(page["setup"]["args"], Json::array({"--mcp"}));
  // /proc/self/exe links to the running executable, so the command offered for the settings file
  // is the program that answers, here the test binary.
  EXPECT_EQ(page["setup"]["command"], fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(page["setup"]["claudeConfigPath"], settings().string());
  EXPECT_EQ(page["setup"]["claudeHasMarlow"], false);
  // Compares the raw text, which also pins the order in which the keys inside "access" are sent:
  // enabled, log, suggest, proposals.
  EXPECT_TRUE(
      answer("assistants_page")
          .starts_with(
              R"({"access":{"enabled":false,"log":[],"suggest":false,"proposals":[]},"setup":{"command":)"));

  EXPECT_EQ(value("set_assistant_access", R"({"on":true})")["access"]["enabled"], true);
  EXPECT_EQ(value("set_assistant_suggestions", R"({"on":true})")["access"]["suggest"], true);
  EXPECT_EQ(answer("pending_suggestions"), "0");
  const auto approved = budget_proposal();
  const auto declined = budget_proposal();
  EXPECT_EQ(answer("pending_suggestions"), "2");

  const Json after = value("decide_suggestion", Json{{"id", approved}, {"approve", true}}.dump());
  // The newest suggestion comes first: the approved one was stored before the other, so it sits at
  // index 1 and the one still to be declined at index 0.
  EXPECT_EQ(after["access"]["proposals"][1]["status"], "approved");
  EXPECT_EQ(after["access"]["proposals"][1]["result"], "Budget saved.");
  // The reason comes back with its markup as plain characters, neither stripped nor escaped.
  EXPECT_EQ(after["access"]["proposals"][1]["reason"], "<i>why</i>");
  // An unknown id gets a different message for each decision. Approving has one text for both gone
  // and already decided, while declining tells the two apart, as the repeated decline below shows.
  const Step steps[] = {
      {"decide_suggestion", R"({"id":"nothing","approve":true})",
       "! That suggestion is gone or was already decided."},
      {"decide_suggestion", R"({"id":"nothing","approve":false})", "! That suggestion is gone."},
  };
  run(steps);
  EXPECT_EQ(
      value("decide_suggestion",
            Json{{"id", declined}, {"approve", false}}.dump())["access"]["proposals"][0]["status"],
      "declined");
  EXPECT_EQ(answer("decide_suggestion", Json{{"id", declined}, {"approve", false}}.dump()),
            "! That suggestion was already decided.");
  // Approved and declined suggestions both leave the count, which goes from 2 to 0.
  EXPECT_EQ(answer("pending_suggestions"), "0");

  // The call is noted directly in the books, so the log has exactly one entry to show and then to
  // clear.
  books->with([](fin_app::App& a) { fin_app::assistant_access::note_call(a, "accounts", true); });
  EXPECT_EQ(value("assistants_page")["access"]["log"].size(), 1u);
  EXPECT_EQ(value("clear_assistant_log")["access"]["log"], Json::array());
}

TEST_F(AssistantCommands, AddingToClaudeDesktopKeepsTheOtherServersAndABackup) {
  // No file yet: the folder is made, and there is nothing to back up.
  EXPECT_EQ(value("add_to_claude_desktop")["setup"]["claudeHasMarlow"], true);
  EXPECT_TRUE(fs::exists(settings()));
  EXPECT_FALSE(fs::exists(assistants::backup_path(settings())));

  // Another server and an unrelated top-level key, so that the merge can be seen to keep both.
  const std::string other =
      R"({"mcpServers":{"files":{"command":"/opt/files","args":[]}},"theme":"dark"})";
  write_file(settings(), other);
  // The file was just replaced behind the program's back, so a false here means the flag is read
  // from the file and not remembered from the earlier add.
  EXPECT_EQ(value("assistants_page")["setup"]["claudeHasMarlow"], false);
  ASSERT_EQ(value("add_to_claude_desktop")["setup"]["claudeHasMarlow"], true);
  const auto written = fin_core::json::parse(read_file(settings()));
  ASSERT_TRUE(written);
  EXPECT_EQ((*written)["mcpServers"]["files"]["command"], "/opt/files");
  EXPECT_EQ((*written)["mcpServers"]["marlow"]["args"], Json::array({"--mcp"}));
  EXPECT_EQ((*written)["theme"], "dark");
  // Compared as text, not as parsed JSON: the backup holds the former bytes exactly.
  EXPECT_EQ(read_file(assistants::backup_path(settings())), other);
  EXPECT_EQ(assistants::backup_path(settings()).filename(),
            "claude_desktop_config.json.marlow-backup");

  // A file that is not JSON is left alone, and so is everything when the write fails.
  write_file(settings(), "[1]");
  // "[1]" parses, but as an array, and there is no object to put mcpServers into. The refusal
  // comes before anything is written.
  EXPECT_EQ(
      answer("add_to_claude_desktop"),
      "! Claude Desktop's settings file isn't in the expected shape, so Marlow left it alone.");
  EXPECT_EQ(read_file(settings()), "[1]");
  write_file(settings(), other);
  // Counting to the second rename lets the backup's own rename go through, so the failure strikes
  // at the last step, when the new settings would take the old file's place.
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Rename, 2);  // the settings file's own
  EXPECT_TRUE(answer("add_to_claude_desktop").starts_with("! Could not write "));
  // The setting outlives the command, so it goes back to 0 before other code writes files.
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Rename, 0);
  EXPECT_EQ(read_file(settings()), other);
  // Temporary files have names that start with a dot, so a leading dot in the folder would mean
  // the failed write did not clean up.
  for (const auto& entry : fs::directory_iterator(settings().parent_path()))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();  // no temporary left
}

TEST_F(AssistantCommands, WithoutAHomeThereIsNoSettingsPath) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  // With both variables gone there is no folder to start from. The page still answers, with null
  // for the path, and only adding is refused.
  EXPECT_EQ(value("assistants_page")["setup"]["claudeConfigPath"], nullptr);
  EXPECT_EQ(answer("add_to_claude_desktop"),
            "! Marlow could not find where Claude Desktop keeps its settings.");
}

TEST_F(AssistantCommands, AskBatchesThroughTheCommands) {
  // The answer is the new account's id, which the lines added next refer to as 1.
  ASSERT_EQ(
      answer("add_manual_account", R"({"name":"Checking","kind":"checking","balanceCents":0})"),
      "1");
  // Three equal purchases in one category give the later question something to build a rule from.
  add_lines(1, 3, "2026-03-01", -450, "BLUE BOTTLE COFFEE", "Treats");
  // An open batch from before, under an id chosen here, shows which questions retire older
  // suggestions and which leave them alone.
  const auto earlier = budget_proposal("ask-20260301-0");
  EXPECT_EQ(answer("ask_changes", R"({"question":"show my transactions"})"), "null");
  EXPECT_EQ(answer("pending_suggestions"), "1");  // nothing declined for a plain question
  const Json batch = value("ask_changes", R"({"question":"tidy up my transactions"})");
  ASSERT_EQ(batch["proposals"].size(), 1u);
  EXPECT_EQ(batch["proposals"][0]["change"]["kind"], "rule");
  EXPECT_EQ(batch["intro"], "I found 1 change you might want. Nothing changes until you approve.");
  // The approve list names the accepted ids. Here it is the whole batch, so the tally is one
  // approved and none declined.
  const std::string decide =
      Json{{"batch", batch["id"]}, {"approve", Json::array({batch["proposals"][0]["id"]})}}.dump();
  EXPECT_EQ(answer("decide_ask_batch", decide), R"({"approved":1,"declined":0,"failed":[]})");
  // Sending the same decision twice is refused, so a rule cannot be applied a second time.
  EXPECT_EQ(answer("decide_ask_batch", decide), "! Those suggestions were already decided.");
  EXPECT_EQ(answer("decide_ask_batch",
                   Json{{"batch", "ask-20260301-0"}, {"approve", Json::array()}}.dump()),
            "! Those suggestions were already decided.");  // retired by the newer question
  // The retired suggestion is closed to the single command as well, not just to the batch one.
  EXPECT_EQ(answer("decide_suggestion", Json{{"id", earlier}, {"approve", true}}.dump()),
            "! That suggestion is gone or was already decided.");
}

}  // namespace
}  // namespace marlow_desktop_lib::testing
