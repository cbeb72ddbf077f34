// The marker file of keychain re-saves: noting under the running build, other builds, line
// ends, and an unwritable file.
#include "fin_core/reown_log.hpp"

#include <gtest/gtest.h>

#include "fin_core/testing/temp_folder.hpp"

namespace {

using fin_core::ReownLog;
using fin_core::testing::read_file;
using TempFolder = fin_core::testing::TempFolder;
using fin_core::testing::write_file;

// The file holds the stamp on its first line and then one key a line, in the order they were first
// marked. The first mark creates it.
TEST(ReownLog, MarksUnderTheRunningStamp) {
  TempFolder dir;
  const ReownLog log(dir / "keychain-resaved", "build-2");
  EXPECT_FALSE(log.done("database-key"));  // no file yet
  ASSERT_TRUE(log.mark("database-key"));
  ASSERT_TRUE(log.mark("feedback-install-key"));
  ASSERT_TRUE(log.mark("database-key"));  // listed already: unchanged
  EXPECT_EQ(read_file(dir / "keychain-resaved"), "build-2\ndatabase-key\nfeedback-install-key\n");
  EXPECT_TRUE(log.done("database-key"));
  // The stamp's own line is never taken for a key, and an empty name is not listed either.
  EXPECT_FALSE(log.done("build-2"));
  EXPECT_FALSE(log.done(""));
}

TEST(ReownLog, AnotherStampListsNothing) {
  TempFolder dir;
  write_file(dir / "keychain-resaved", "build-1\ndatabase-key\n");
  const ReownLog log(dir / "keychain-resaved", "build-2");
  EXPECT_FALSE(log.done("database-key"));
  // Marking under a new stamp rewrites the file: the old stamp and its keys go, so nothing noted
  // by another build carries over.
  ASSERT_TRUE(log.mark("bank-token"));
  EXPECT_EQ(read_file(dir / "keychain-resaved"), "build-2\nbank-token\n");

  // The last key counts even without a line end after it.
  write_file(dir / "keychain-resaved", "build-2\r\ndatabase-key");
  EXPECT_TRUE(log.done("database-key"));  // one carriage return after the stamp is dropped
  // Only a carriage return is forgiven. A space after the stamp makes it a different stamp, and
  // the keys below it stop counting.
  write_file(dir / "keychain-resaved", "build-2 \ndatabase-key\n");
  EXPECT_FALSE(log.done("database-key"));
}

// The folder is not created on the way, so mark() fails with a message, while done() simply
// answers false when there is no file to read.
TEST(ReownLog, UnwritableFileGivesItsError) {
  TempFolder dir;
  const ReownLog log(dir / "missing" / "keychain-resaved", "build-2");
  const auto marked = log.mark("database-key");
  ASSERT_FALSE(marked);
  EXPECT_FALSE(marked.error().empty());
  EXPECT_FALSE(log.done("database-key"));
}

TEST(ReownLog, NotesEachKeyOnceUnderTheStamp) {
  TempFolder folder;
  const auto marker = folder.path() / "keychain-resaved";
  const ReownLog log(marker, "0.5.1+849");
  EXPECT_TRUE(log.items().empty());
  ASSERT_TRUE(log.mark("svc/database-key"));
  ASSERT_TRUE(log.mark("svc/plaid:1"));
  ASSERT_TRUE(log.mark("svc/database-key"));
  EXPECT_EQ(read_file(marker), "0.5.1+849\nsvc/database-key\nsvc/plaid:1\n");
  EXPECT_TRUE(log.done("svc/plaid:1"));
  // Keys match as whole lines: this one is only the beginning of a listed key.
  EXPECT_FALSE(log.done("svc/plaid"));
}

TEST(ReownLog, ANoteOfAnotherBuildCountsAsEmptyAndIsReplaced) {
  TempFolder folder;
  const auto marker = folder.path() / "keychain-resaved";
  write_file(marker, "0.5.0+800\nsvc/database-key\n");
  const ReownLog log(marker, "0.5.1+849");
  EXPECT_FALSE(log.done("svc/database-key"));
  // The note left by the other build is replaced, not added to.
  ASSERT_TRUE(log.mark("svc/plaid:1"));
  EXPECT_EQ(read_file(marker), "0.5.1+849\nsvc/plaid:1\n");
}

TEST(ReownLog, CarriageReturnLineEndsStillMatch) {
  TempFolder folder;
  const auto marker = folder.path() / "keychain-resaved";
  write_file(marker, "0.5.1+849\r\nsvc/database-key\r\n");
  const ReownLog log(marker, "0.5.1+849");
  // The carriage return is dropped from key lines as well as from the stamp, and items() leaves
  // the stamp out.
  EXPECT_EQ(log.items(), std::vector<std::string>{"svc/database-key"});
}

TEST(ReownLog, AnUnwritableNoteGivesTheSystemsMessage) {
  TempFolder folder;
  const ReownLog log(folder.path() / "missing" / "keychain-resaved", "1+1");
  // The text is the system's own wording for a missing path, passed on unchanged.
  EXPECT_EQ(log.mark("svc/k").error(), "No such file or directory");
}

}  // namespace
