// The logger is one per process. CTest runs every test in a process of its own; run together in
// one binary, tests that need a logger not yet set up skip themselves, and the others work in a
// shared folder and only look at the lines they wrote.
#include "fin_log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using fin_log::Level;
using fin_log::testing::read_file;
using fin_log::testing::TempFolder;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// POSIX extended expressions: no \d.
constexpr const char* kStamp =
    R"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z)";

// Lines of a text; a final line feed ends the last line.
std::vector<std::string> split(const std::string& text) {
  // Without a final line feed, `end` is npos; npos - start is still more than what is left, so
  // substr takes the rest. An empty text gives no lines, while "a\n\nb" gives three.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The line without its time stamp.
std::string body(const std::string& line) {
  // The stamp has 24 characters and a space follows it, so the level word starts at index 25.
  return line.size() > 25 ? line.substr(25) : line;
}

std::vector<std::string> tail_bodies(std::size_t n) {
  std::vector<std::string> out;
  for (const auto& line : split(fin_log::tail(n))) out.push_back(body(line));
  return out;
}

// The folder the process's logger writes to, set up at Info on first use.
const fs::path& shared_folder() {
  // Being static, the folder is made by the first call and every later call gets the same path.
  static const TempFolder folder;
  return folder.path();
}

// Brings the logger to a known state before each test, whether or not an earlier test in the
// process has set it up. The false puts the level back to Info, which matters after a test that
// turned Debug on. Each SetUp also adds a "log started" line, so tests look at the end of the log
// or at a difference in line count.
class GlobalLog : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto started = fin_log::init(fin_log::dir().value_or(shared_folder()), false);
    ASSERT_TRUE(started) << started.error();
  }
  std::string file() const { return read_file(*fin_log::dir() / "marlow.log"); }
};

TEST(LogBeforeInit, NothingIsWrittenUntilInitSucceeds) {
  // This test needs a process whose logger has never been set up, since nothing here can undo an
  // init.
  if (fin_log::dir()) GTEST_SKIP() << "the logger of this process is already set up";
  EXPECT_FALSE(fin_log::enabled(Level::Error));
  fin_log::error("t", "lost");
  fin_log::from_ui("error", "page", "lost");
  EXPECT_EQ(fin_log::tail(10), "");

  // A plain file stands where a parent folder is needed, so the folder can't be made. The failed
  // init must leave the logger unset and still let a later init succeed.
  TempFolder blocker;
  fin_log::testing::write_file(blocker.path() / "plain", "");
  const auto failed = fin_log::init(blocker.path() / "plain" / "logs", false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Not a directory");
  EXPECT_EQ(fin_log::dir(), std::nullopt);

  const fs::path logs = shared_folder() / "Logs";
  ASSERT_TRUE(fin_log::init(logs, false));
  EXPECT_EQ(fin_log::dir(), logs);
  // Exactly one line is expected, so the two "lost" messages were dropped and not held back until
  // the file existed.
  EXPECT_THAT(split(read_file(logs / "marlow.log")),
              ElementsAre(MatchesRegex(std::string(kStamp) +
                                       R"( INFO  fin_log log started \(marlow 0\.1\.0, linux\))")));
}

TEST_F(GlobalLog, InfoPassesAndDebugOnlyWhenVerbose) {
  EXPECT_TRUE(fin_log::enabled(Level::Info));
  EXPECT_FALSE(fin_log::enabled(Level::Debug));
  fin_log::debug("fin_db", "hidden");
  // The address comes in as an argument, so the filter has to work on the formatted text and not
  // on the pattern. The next call has no arguments, and its braces must come through as they are.
  fin_log::warn("fin_db::ledger", "{} lines for {}", 3, "ann@example.com");
  fin_log::error("fin_db", "plain {} text");
  EXPECT_THAT(tail_bodies(2), ElementsAre("WARN  fin_db::ledger 3 lines for [email]",
                                          "ERROR fin_db plain {} text"));
}

TEST_F(GlobalLog, ASecondInitKeepsTheFirstFileAndChangesTheLevel) {
  const fs::path first = *fin_log::dir();
  TempFolder other;
  ASSERT_TRUE(fin_log::init(other.path(), true));
  EXPECT_EQ(fin_log::dir(), first);
  EXPECT_TRUE(fin_log::enabled(Level::Debug));
  EXPECT_FALSE(fin_log::enabled(Level::Trace));
  fin_log::debug("fin_app", "now visible");
  // One "log started" line comes from SetUp and the other from the second init; both are in the
  // first file, as tail shows.
  EXPECT_THAT(tail_bodies(3), ElementsAre("INFO  fin_log log started (marlow 0.1.0, linux)",
                                          "INFO  fin_log log started (marlow 0.1.0, linux)",
                                          "DEBUG fin_app now visible"));
  EXPECT_EQ(read_file(other.path() / "marlow.log"), "");
}

TEST_F(GlobalLog, PageLevelWordsMapExactly) {
  struct Case {
    const char* word;
    const char* written;  // nullptr: filtered out at Info
  };
  // Matching is by exact case. Words that aren't known, such as "Error", "trace" and the empty
  // one, are written at Info and not dropped; "debug" is known, and so is filtered out at this
  // level.
  const Case cases[] = {{"error", "ERROR ui:page m"},
                        {"Error", "INFO  ui:page m"},
                        {"warn", "WARN  ui:page m"},
                        {"info", "INFO  ui:page m"},
                        {"trace", "INFO  ui:page m"},
                        {"", "INFO  ui:page m"},
                        {"debug", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // The marker goes in before each page line. If the page line is filtered out, the marker is
    // the last line and carries the word of this very case, so a line left by an earlier case
    // can't be taken for it.
    fin_log::info("marker", c.word);
    fin_log::from_ui(c.word, "page", "m");
    const auto last = tail_bodies(1);
    if (c.written) {
      EXPECT_THAT(last, ElementsAre(c.written));
    } else {
      EXPECT_THAT(last, ElementsAre(std::string("INFO  marker ") + c.word));
    }
  }
}

TEST_F(GlobalLog, PageTextCannotForgeALine) {
  // The file may already hold lines from SetUp and other tests, so only the growth is checked.
  const auto before = split(file()).size();
  fin_log::from_ui("error", "page\nINFO  fin_log\r", "a\r\nINFO  fin_log forged\nb");
  const auto lines = split(file());
  ASSERT_EQ(lines.size(), before + 1);
  // Each \r and each \n turns into one space. After the first "fin_log" there are two: one from
  // the \r that ends the target and one that parts target and message.
  EXPECT_EQ(body(lines.back()), "ERROR ui:page INFO  fin_log  a  INFO  fin_log forged b");
}

TEST_F(GlobalLog, LinesFromManyThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) fin_log::info("worker", "thread {} line {}", t, i);
    });
  }
  for (auto& thread : threads) thread.join();
  // Asks for exactly 4 * 200 = 800 lines. If one were lost, the tail would reach back to an
  // earlier line such as "log started", which fails the pattern below, as would two lines mixed
  // together.
  const auto lines = split(fin_log::tail(kThreads * kLines));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  for (const auto& line : lines) {
    ASSERT_THAT(line,
                MatchesRegex(std::string(kStamp) + R"( INFO  worker thread [0-9] line [0-9]+)"));
  }
}

}  // namespace
