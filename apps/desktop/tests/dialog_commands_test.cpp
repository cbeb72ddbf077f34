// Folder dialogs: the backup and household folder commands over a scripted dialog, the page's own
// dialog and the refusals of its answers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "commands_fixture.hpp"
#include "shell/dialogs.hpp"
#include "test_doubles.hpp"

namespace marlow_desktop_lib {
namespace {

namespace fs = std::filesystem;
using fin_core::json::Json;

class DialogCommands : public testing::CommandsTest {};

TEST_F(DialogCommands, BackupFolderAnswersTheChoiceAsText) {
  const fs::path home = folder.path() / "home";
  fs::create_directories(home / "Documents");
  testing::EnvVar home_var("HOME", home.string());
  testing::EnvVar config_var("XDG_CONFIG_HOME", (home / ".config").string());

  const struct {
    testing::ScriptedDialogs::Answer chosen;
    std::string_view answer;
  } cases[] = {
      {std::string("/srv/backups"), R"("/srv/backups")"},
      {std::nullopt, "null"},
      {std::string("/srv/caf\xe9"), "\"/srv/caf\xef\xbf\xbd\""},
      {tl::unexpected(std::string("The chosen folder isn't a folder on this computer.")),
       "! The chosen folder isn't a folder on this computer."},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.answer);
    dialogs->script(one.chosen);
    EXPECT_EQ(answer("choose_backup_folder"), one.answer);
  }
  const auto asked = dialogs->requests();
  ASSERT_EQ(asked.size(), std::size(cases));
  EXPECT_EQ(asked[0].title, "Choose a folder for Marlow backups");
  EXPECT_EQ(asked[0].start, home / "Documents");

  // Without a Documents folder the dialog starts where it likes.
  fs::remove(home / "Documents");
  EXPECT_EQ(answer("choose_backup_folder"), "null");
  EXPECT_EQ(dialogs->requests().back().start, std::nullopt);
}

TEST_F(DialogCommands, HouseholdFolderStartsAtHome) {
  const fs::path home = folder.path() / "home";
  fs::create_directories(home);
  testing::EnvVar home_var("HOME", home.string());
  dialogs->script(std::string("/mnt/shared"));
  EXPECT_EQ(answer("choose_household_folder"), R"("/mnt/shared")");
  dialogs->script(std::nullopt);
  EXPECT_EQ(answer("choose_household_folder"), "null");
  ASSERT_EQ(dialogs->requests().size(), 2u);
  EXPECT_EQ(dialogs->requests()[0].title, "Choose a folder your partner's computer can see too");
  EXPECT_EQ(dialogs->requests()[0].start, home);
}

TEST_F(DialogCommands, WatchFolderAsksByPurpose) {
  const fs::path home = folder.path() / "home";
  fs::create_directories(home / "Documents");
  fs::create_directories(home / "Downloads");
  testing::EnvVar home_var("HOME", home.string());
  testing::EnvVar config_var("XDG_CONFIG_HOME", (home / ".config").string());
  dialogs->script(std::string("/srv/library"));
  EXPECT_EQ(answer("choose_watch_folder", R"({"purpose":"marlow"})"), R"("/srv/library")");
  dialogs->script(std::nullopt);
  EXPECT_EQ(answer("choose_watch_folder"), "null");
  const auto asked = dialogs->requests();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].title, "Choose where Marlow files your documents");
  EXPECT_EQ(asked[0].start, home / "Documents");
  EXPECT_EQ(asked[1].title, "Choose a folder for Marlow to watch");
  EXPECT_EQ(asked[1].start, home / "Downloads");
}

TEST_F(DialogCommands, AnAnswerNoDialogWaitsForIsRefused) {
  EXPECT_EQ(answer("answer_folder_dialog", R"({"id":1,"folder":null})"),
            "! No folder dialog waits for that answer.");
  EXPECT_EQ(answer("answer_folder_dialog", R"({"folder":"/tmp"})").substr(0, 34),
            "! invalid args `id` for command `a");
}

// The page's dialog, with its requests caught as the page would get them.
class PageDialog : public ::testing::Test {
 protected:
  // The id of the next request the page is shown.
  std::uint64_t next_request() {
    std::unique_lock lock(mutex_);
    shown_.wait(lock, [&] { return !events_.empty(); });
    const Json event = Json::parse(events_.front());
    events_.erase(events_.begin());
    last_ = event;
    return event["id"].get<std::uint64_t>();
  }

  std::future<tl::expected<std::optional<std::string>, std::string>> ask(shell::PageDialogs& page) {
    return std::async(std::launch::async,
                      [&page] { return page.choose_folder("Pick one", fs::path("/start/here")); });
  }

  testing::TempFolder folder_;
  std::mutex mutex_;
  std::condition_variable shown_;
  std::vector<std::string> events_;
  Json last_;
  shell::PageDialogs page_{[this](std::string_view name, std::string payload) {
    EXPECT_EQ(name, shell::PageDialogs::request_event);
    {
      std::lock_guard guard(mutex_);
      events_.push_back(std::move(payload));
    }
    shown_.notify_all();
  }};
};

TEST_F(PageDialog, OnlyAWaitingRequestTakesAnAnswer) {
  auto chosen = ask(page_);
  const std::uint64_t id = next_request();
  EXPECT_EQ(last_, Json::parse(R"({"id":1,"title":"Pick one","start":"/start/here"})"));

  const std::string missing = (folder_.path() / "nowhere").string();
  const std::pair<std::uint64_t, std::optional<std::string>> refused[] = {
      {id + 1, folder_.path().string()},
      {id, std::string("relative/folder")},
      {id, missing},
  };
  for (const auto& [which, path] : refused) {
    SCOPED_TRACE(path.value_or("none"));
    EXPECT_FALSE(page_.answer(which, path));
  }
  EXPECT_EQ(page_.answer(id, missing).error(), "There is no folder at " + missing + ".");

  ASSERT_TRUE(page_.answer(id, folder_.path().string()));
  EXPECT_EQ(chosen.get(), folder_.path().string());
  EXPECT_EQ(page_.answer(id, std::nullopt).error(), "No folder dialog waits for that answer.");

  // Cancel from the page, then a request given up on when the shell goes.
  auto cancelled = ask(page_);
  ASSERT_TRUE(page_.answer(next_request(), std::nullopt));
  EXPECT_EQ(cancelled.get(), std::nullopt);
  auto abandoned = ask(page_);
  const std::uint64_t waiting = next_request();
  page_.cancel_all();
  EXPECT_EQ(abandoned.get(), std::nullopt);
  EXPECT_FALSE(page_.answer(waiting, std::nullopt));
  EXPECT_EQ(ask(page_).get(), std::nullopt);
}

TEST_F(PageDialog, ARequestNobodyAnswersEndsAsCancelled) {
  shell::PageDialogs impatient([](std::string_view, std::string) {}, std::chrono::milliseconds(1));
  EXPECT_EQ(impatient.choose_folder("Pick one", std::nullopt), std::nullopt);
  EXPECT_FALSE(impatient.answer(1, std::nullopt));
}

}  // namespace
}  // namespace marlow_desktop_lib
