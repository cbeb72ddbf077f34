// commands_fixture.hpp: the command handler over a real application on an encrypted store in a
// temporary folder, with a fixed clock; requests go in as JSON text and answers come back as
// the shell would carry them.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fin_app/app.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/json.hpp"
#include "fin_db/db.hpp"
#include "fin_db/manual.hpp"
#include "fin_log/log.hpp"
#include "lib.hpp"
#include "shell/main_loop.hpp"
#include "shell/shell.hpp"
#include "temp_folder.hpp"
#include "test_doubles.hpp"

namespace marlow_desktop_lib::testing {

inline constexpr std::string_view kStoreKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Starts the process's one log, at info level, in a folder that lasts as long as the process.
inline const std::filesystem::path& test_log_folder() {
  static TempFolder logs;
  static const bool started = static_cast<bool>(fin_log::init(logs.path(), false));
  EXPECT_TRUE(started);
  return logs.path();
}

// One request and its answer: the value's JSON text, or "! " and the message.
struct Step {
  std::string_view command;
  std::string_view args;
  std::string_view answer;
};

class CommandsTest : public ::testing::Test {
 protected:
  CommandsTest() {
    auto db = fin_db::Db::open_encrypted(folder.path() / "marlow.db", kStoreKey);
    if (!db) throw std::runtime_error(db.error().text());
    books = std::make_shared<Books>(std::move(*db), clock);
    app.state().manage(books);
    app.set_dialogs(dialogs);
    handler = command_handler(app);
  }

  // The answer as the page would get it; "not handled" for a name the handler gave up.
  std::string answer(std::string_view command, std::string_view args = "{}") {
    auto [responder, reply] = shell::Responder::make();
    if (!handler(command, std::string(args), responder)) return "not handled";
    auto got = reply.get();
    return got ? *got : "! " + got.error();
  }

  // The body the page receives: {"ok":…} with the value, or the error and its kind.
  std::string body(std::string_view command, std::string_view args = "{}") {
    auto [responder, reply] = shell::Responder::make();
    if (!handler(command, std::string(args), responder)) return "not handled";
    return shell::answer_json(reply.get());
  }

  // The answer of a request that must succeed, read as JSON.
  fin_core::json::Json value(std::string_view command, std::string_view args = "{}") {
    const std::string text = answer(command, args);
    auto parsed = fin_core::json::parse(text);
    EXPECT_TRUE(parsed) << command << " " << args << ": " << text;
    return parsed ? *parsed : fin_core::json::Json();
  }

  // Runs the steps in order, each against the books as the earlier ones left them.
  void run(std::span<const Step> steps) {
    for (const Step& step : steps) {
      EXPECT_EQ(answer(step.command, step.args), step.answer) << step.command << " " << step.args;
    }
  }

  // `count` lines of the account, one a day from `first`, in one store transaction.
  void add_lines(std::int64_t account, int count, std::string_view first, std::int64_t cents,
                 std::string_view payee, std::optional<std::string> category = std::nullopt) {
    const auto start = *fin_core::day::parse_day(first);
    books->with([&](fin_app::App& books_app) {
      auto added = books_app.db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
        for (int i = 0; i < count; ++i) {
          const fin_db::ledger::NewTxn row{fin_db::ledger::AccountId{account},
                                           start + std::chrono::days(i),
                                           cents,
                                           std::string(payee),
                                           "",
                                           category,
                                           std::nullopt};
          MARLOW_TRY(fin_db::manual::add_manual_txn(books_app.db(), row));
        }
        return {};
      });
      ASSERT_TRUE(added) << added.error().text();
    });
  }

  // NOLINTBEGIN(readability-identifier-naming): every command test names these as they are
  TempFolder folder;
  std::shared_ptr<fin_core::FixedClock> clock =
      std::make_shared<fin_core::FixedClock>(*fin_core::day::parse_day("2026-03-15"));
  shell::Shell app{std::make_unique<shell::HeadlessLoop>(), {}};
  std::shared_ptr<Books> books;
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  shell::InvokeHandler handler;
  // NOLINTEND(readability-identifier-naming)
};

}  // namespace marlow_desktop_lib::testing
