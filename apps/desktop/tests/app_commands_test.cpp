// The commands of the application's own screens through the dispatcher.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "commands_fixture.hpp"
#include "fin_log/log.hpp"
#include "secret_backend.hpp"
#include "test_doubles.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;
using Json = fin_core::json::Json;

using testing::EnvVar;
using testing::RecordingNotifier;

using AppCommands = CommandsTest;

TEST_F(AppCommands, AboutAndNotifications) {
  // The argument text is not even JSON, and the command still answers.
  const auto info = answer("app_info", "whatever");
  const auto parsed = fin_core::json::parse(info);
  ASSERT_TRUE(parsed) << info;
  // Build and commit change from one build to the next, so they are copied from the answer and
  // only their form is checked below. The comparison still pins the order of the keys and the
  // other values.
  EXPECT_EQ(info,
            fmt::format(
                R"({{"build":"{}","commit":"{}","mode":"private","name":"Marlow","version":"{}"}})",
                (*parsed)["build"].get<std::string>(), (*parsed)["commit"].get<std::string>(),
                MARLOW_VERSION));
  EXPECT_TRUE(std::regex_match((*parsed)["commit"].get<std::string>(), std::regex("[0-9a-f]{7}")));
  EXPECT_TRUE(std::regex_match((*parsed)["build"].get<std::string>(), std::regex("[0-9]+")));

  std::vector<std::pair<std::string, std::string>> shown;
  // The notifier writes what it is asked to show into the list, so the test can read it
  // afterwards.
  app.set_notifier(std::make_unique<RecordingNotifier>(shown));
  // Only a count of exactly 1 gets the singular text; 0 gets the plural, like 2. The negative
  // count fails while the arguments are read, so four steps leave three notifications.
  const Step steps[] = {
      {"os_notify", R"({"count":1})", "null"},
      {"os_notify", R"({"count":0})", "null"},
      {"os_notify", R"({"count":2})", "null"},
      {"os_notify", R"({"count":-1})",
       "! invalid args `count` for command `os_notify`: invalid value: integer `-1`, expected u32"},
  };
  run(steps);
  const std::pair<std::string, std::string> one{
      "Marlow", "Your plan has a new heads-up. Open Marlow to see it."};
  const std::pair<std::string, std::string> many{
      "Marlow", "Your plan has new heads-ups. Open Marlow to see them."};
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{one, many, many}));
  // When the notifier reports a failure, its text becomes the command's error.
  app.set_notifier(
      std::make_unique<RecordingNotifier>(shown, "The notification service is not running"));
  EXPECT_EQ(answer("os_notify", R"({"count":1})"), "! The notification service is not running");
}

// Without a secret service the page says once where the key and tokens are kept.
TEST_F(AppCommands, WhereSecretsAreKeptIsSaidOnce) {
  EXPECT_EQ(answer("secrets_notice"), "null");  // a secret service holds them
  // Putting a SecretsFile into the app's state is what makes the notice appear, with the file's
  // path as its text.
  app.state().manage(std::make_shared<keychain::SecretsFile>(
      keychain::SecretsFile{"/home/ann/.config/app.marlow.desktop/secrets.json"}));
  EXPECT_EQ(answer("secrets_notice"), R"("/home/ann/.config/app.marlow.desktop/secrets.json")");
  // Reading the notice does not use it up: the second call gives the same path, and only
  // dismissing it brings back null.
  EXPECT_EQ(answer("secrets_notice"), R"("/home/ann/.config/app.marlow.desktop/secrets.json")");
  EXPECT_EQ(answer("dismiss_secrets_notice"), "null");
  EXPECT_EQ(answer("secrets_notice"), "null");
}

TEST_F(AppCommands, DownloadsFolder) {
  const std::filesystem::path home = folder.path() / "home";
  std::filesystem::create_directories(home / "config");
  // Both variables point into the test's folder, so the real home and its settings play no part.
  EnvVar home_var("HOME", home.string());
  EnvVar config_var("XDG_CONFIG_HOME", (home / "config").string());
  EXPECT_EQ(answer("downloads_folder"), "null");  // ~/Downloads is not there
  std::filesystem::create_directory(home / "Downloads");
  EXPECT_EQ(answer("downloads_folder"), Json((home / "Downloads").string()).dump());
  testing::write_file(home / "config/user-dirs.dirs",
                      "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
  // Once the settings file names a folder, ~/Downloads no longer stands in for it. It still exists
  // here, but the answer is null until Fetched is created. $HOME inside the file is replaced by
  // the home folder.
  EXPECT_EQ(answer("downloads_folder"), "null");
  std::filesystem::create_directory(home / "Fetched");
  EXPECT_EQ(answer("downloads_folder"), Json((home / "Fetched").string()).dump());
}

TEST_F(AppCommands, ThePagesLogLines) {
  const auto& logs = testing::test_log_folder();
  EXPECT_EQ(answer("log_folder"), Json(logs.string()).dump());
  // Level names are matched in small letters, so "ERROR" is not recognised and is logged as INFO.
  // A line break in a message becomes a space, which keeps one message on one line, and debug
  // messages are left out.
  const Step steps[] = {
      {"client_log", R"({"level":"ERROR","source":"accounts","message":"shouted"})", "null"},
      {"client_log", R"({"level":"error","source":"accounts","message":"broke\nthen"})", "null"},
      {"client_log", R"({"level":"debug","source":"accounts","message":"quiet"})", "null"},
      {"client_log", R"({"level":"warn","source":"accounts"})",
       "! invalid args `message` for command `client_log`: command client_log missing required key "
       "message"},
  };
  run(steps);
  const std::string tail = value("log_tail", R"({"lines":3})").get<std::string>();
  EXPECT_NE(tail.find("INFO  ui:accounts shouted"), std::string::npos) << tail;
  EXPECT_NE(tail.find("ERROR ui:accounts broke then"), std::string::npos) << tail;
  EXPECT_EQ(tail.find("quiet"), std::string::npos) << tail;
  // Page messages leave no command record of their own, which would otherwise crowd them out of a
  // short tail.
  EXPECT_EQ(tail.find(" cmd client_log"), std::string::npos) << tail;

  // The last line is the request's own record.
  const std::string last = value("log_tail", R"({"lines":0})").get<std::string>();
  EXPECT_EQ(last.find('\n'), std::string::npos);
  EXPECT_NE(last.find("INFO  cmd log_tail"), std::string::npos) << last;
  // More lines than the command gives back at once. Although 10,000 are asked for, 2,000 come, and
  // joining those takes 1,999 line breaks.
  for (int i = 0; i < 2100; ++i) fin_log::info("test", "filler");
  const std::string most = value("log_tail", R"({"lines":10000})").get<std::string>();
  EXPECT_EQ(std::count(most.begin(), most.end(), '\n'), 1999);
  EXPECT_EQ(
      answer("log_tail", R"({"lines":-5})"),
      "! invalid args `lines` for command `log_tail`: invalid value: integer `-5`, expected u64");
}

TEST_F(AppCommands, TermsSetupAndErasingEverything) {
  const auto fresh = value("setup_progress");
  ASSERT_EQ(fresh["steps"].size(), 5u);
  EXPECT_EQ(
      fresh["steps"][0],
      Json::parse(
          R"({"key":"import","title":"Import a bank or card statement","done":false,"page":"Documents"})"));
  EXPECT_EQ(fresh["done"], 0);
  EXPECT_EQ(fresh["complete"], false);

  // A version may have 64 characters. One more is refused in the steps below, and exactly 64 is
  // accepted at the end of the test.
  const std::string longest(64, 'v');
  const std::string too_long = fmt::format(R"({{"version":"{}x"}})", longest);
  // Spaces around the version are cut off, and a version of spaces alone is refused. The two
  // refusals leave the accepted version as it was. The confirming word must match in capitals with
  // nothing added.
  const Step steps[] = {
      {"terms_acceptance", "{}", "null"},
      {"accept_terms", R"({"version":"  2026-01  "})",
       R"({"version":"2026-01","acceptedOn":"2026-03-15"})"},
      {"accept_terms", R"({"version":"   "})", "! That terms version isn't valid."},
      {"accept_terms", too_long, "! That terms version isn't valid."},
      {"terms_acceptance", "{}", R"({"version":"2026-01","acceptedOn":"2026-03-15"})"},
      {"add_manual_account", R"({"name":"Everyday","kind":"Checking","balanceCents":100})", "1"},
      {"erase_all_data", R"({"confirm":"delete"})", "! Type DELETE to confirm."},
      {"erase_all_data", R"({"confirm":"DELETE!"})", "! Type DELETE to confirm."},
  };
  run(steps);
  EXPECT_EQ(value("setup_progress")["done"], 2);  // an account, and no line without a category

  // A linked bank must be unlinked first; nothing is erased meanwhile.
  books->with([](fin_app::App& a) {
    ASSERT_TRUE(a.db().set_setting(
        "bank.items", R"([{"itemId":"b1","institution":"Hill Bank","status":"active"}])"));
  });
  // The confirming word is right this time, so the refusal can only come from the linked bank.
  EXPECT_EQ(answer("erase_all_data", R"({"confirm":"DELETE"})"),
            "! Unlink your banks on the Banks page first, so their sign-ins are removed too. Then "
            "erase.");
  EXPECT_EQ(value("accounts").size(), 1u);
  // With the link gone, the same command can go through.
  books->with([](fin_app::App& a) { ASSERT_TRUE(a.db().delete_setting("bank.items")); });

  // White space around the word is allowed, here a space and a line break. Only the first 30
  // characters are compared, exactly the first sentence, so the rest of the message is left open.
  EXPECT_EQ(
      value("erase_all_data", "{\"confirm\":\" DELETE\\n\"}").get<std::string>().substr(0, 30),
      "Your data in Marlow is erased.");
  EXPECT_EQ(answer("accounts"), "[]");
  // Accepting the terms is not part of the erased data, so the version and its date are still
  // there.
  EXPECT_EQ(answer("terms_acceptance"), R"({"version":"2026-01","acceptedOn":"2026-03-15"})");
  const auto after = value("setup_progress");
  // The category step counted as done while there was an account, but not on empty books, so the
  // count falls from 2 to 0.
  EXPECT_EQ(after["done"], 0);
  EXPECT_EQ(after["complete"], false);
  EXPECT_EQ(answer("accept_terms", fmt::format(R"({{"version":"{}"}})", longest)),
            fmt::format(R"({{"version":"{}","acceptedOn":"2026-03-15"}})", longest));
}

}  // namespace
}  // namespace marlow_desktop_lib
