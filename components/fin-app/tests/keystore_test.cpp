/*
 * Checks a log file whose first line is a stamp and whose further lines are names marked under it.
 * Names count only while that line matches the log's own stamp, and marking under another stamp
 * starts the list afresh. The file is read at each question, so the tests can rewrite it beneath
 * an existing log.
 */
#include "fin_app/keystore.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace {

using fin_app::keystore::ReownLog;
using fin_app::testing::read_file;
using fin_app::testing::TempDir;
using fin_app::testing::write_file;

TEST(ReownLog, MarksUnderTheRunningStamp) {
  TempDir dir;
  const ReownLog log(dir / "keychain-resaved", "build-2");
  EXPECT_FALSE(log.done("database-key"));  // no file yet
  ASSERT_TRUE(log.mark("database-key"));
  ASSERT_TRUE(log.mark("feedback-install-key"));
  ASSERT_TRUE(log.mark("database-key"));  // listed already: unchanged
  EXPECT_EQ(read_file(dir / "keychain-resaved"), "build-2\ndatabase-key\nfeedback-install-key\n");
  EXPECT_TRUE(log.done("database-key"));
  // The stamp line is not itself a marked name.
  EXPECT_FALSE(log.done("build-2"));
  EXPECT_FALSE(log.done(""));
}

TEST(ReownLog, AnotherStampListsNothing) {
  TempDir dir;
  write_file(dir / "keychain-resaved", "build-1\ndatabase-key\n");
  const ReownLog log(dir / "keychain-resaved", "build-2");
  EXPECT_FALSE(log.done("database-key"));
  ASSERT_TRUE(log.mark("bank-token"));
  // The name listed under build-1 is gone, not carried over.
  EXPECT_EQ(read_file(dir / "keychain-resaved"), "build-2\nbank-token\n");

  write_file(dir / "keychain-resaved", "build-2\r\ndatabase-key");
  EXPECT_TRUE(log.done("database-key"));  // one carriage return after the stamp is dropped
  // A trailing space is enough to make the stamp a different one.
  write_file(dir / "keychain-resaved", "build-2 \ndatabase-key\n");
  EXPECT_FALSE(log.done("database-key"));
}

TEST(ReownLog, UnwritableFileGivesItsError) {
  TempDir dir;
  // The parent directory does not exist, and marking does not create it.
  const ReownLog log(dir / "missing" / "keychain-resaved", "build-2");
  const auto marked = log.mark("database-key");
  ASSERT_FALSE(marked);
  EXPECT_FALSE(marked.error().text().empty());
  EXPECT_FALSE(log.done("database-key"));
}

}  // namespace
