// The scan thread's passes: which steps run in which order, a step that fails or throws stops
// neither the next step nor the next pass, the lock is free between passes, and the real
// thread files a settled Inbox file.
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "commands_fixture.hpp"
#include "fin_app/library/filing_log.hpp"
#include "fin_app/library/library.hpp"
#include "scan_thread.hpp"

namespace marlow_desktop_lib {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

class ScanThreadTest : public testing::CommandsTest {};

TEST_F(ScanThreadTest, StepsRunInTheirOrderAndAFailingStepStopsNothing) {
  std::string trail;
  int pass = 0;
  const scan_thread::Steps steps{
      [&](fin_app::App&) {
        trail += fmt::format("{}:inbox ", ++pass);
        if (pass == 1) throw std::runtime_error("unreadable Inbox");
      },
      [&](fin_app::App&) { trail += "watched "; },
      [&](fin_app::App&) {
        trail += "receipts ";
        throw 7;  // not even an exception class
      },
      [&](Books& held) {
        trail += "bank ";
        held.with([](fin_app::App&) {});  // the pass let the books go, or this waits for ever
      },
  };
  // The first ten pauses move the clock 2.5 hours each, so the tenth pass is more than a day
  // after the start; the next ten an hour each, so the twentieth is less than a day after the
  // sync.
  auto now = std::chrono::steady_clock::time_point{};
  int left = 20;
  scan_thread::run(
      *books, steps,
      [&](seconds pause) {
        EXPECT_EQ(pause, seconds(30));
        books->with([](fin_app::App&) {});  // free between passes, or this waits for ever
        now += left > 10 ? std::chrono::minutes(150) : std::chrono::minutes(60);
        return left-- > 0;
      },
      [&] { return now; });
  EXPECT_EQ(
      trail,
      "1:inbox 2:inbox watched 3:inbox 4:inbox watched 5:inbox 6:inbox watched 7:inbox "
      "8:inbox watched 9:inbox 10:inbox watched receipts bank 11:inbox 12:inbox watched "
      "13:inbox 14:inbox watched 15:inbox 16:inbox watched 17:inbox 18:inbox watched 19:inbox "
      "20:inbox watched receipts ");
}

TEST_F(ScanThreadTest, TheRealThreadFilesTheInbox) {
  const auto inbox = folder.path() / "Marlow" / "Inbox";
  books->with([&](fin_app::App& books_app) {
    fin_app::library::with_library(books_app, folder.path() / "Marlow");
  });
  fs::create_directories(inbox);
  testing::write_file(inbox / "note.txt", "a note to file");
  fs::last_write_time(inbox / "note.txt", fs::file_time_type::clock::now() - seconds(60));

  auto ended = std::make_shared<std::promise<void>>();
  auto done = ended->get_future();
  auto waits = std::make_shared<int>(0);
  scan_thread::start(app, books, [ended, waits](seconds) {
    if (++*waits == 1) return true;
    ended->set_value();
    return false;
  });
  ASSERT_EQ(done.wait_for(seconds(60)), std::future_status::ready);
  EXPECT_FALSE(fs::exists(inbox / "note.txt"));
  const auto log =
      books->with([](fin_app::App& books_app) { return fin_app::filing_log::entries(books_app); });
  ASSERT_TRUE(log && log->size() == 1u);
  EXPECT_EQ(log->front().source, "Inbox");
  EXPECT_EQ(log->front().original, "note.txt");
}

}  // namespace
}  // namespace marlow_desktop_lib
