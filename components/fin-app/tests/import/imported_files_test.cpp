// The memory of imported files: hashes, the cap, and a list that does not read.
#include "fin_app/import/imported_files.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace fin_app {
namespace {

using testing::AppTest;

TEST(FileHash, Sha256InLowerCaseHex) {
  EXPECT_EQ(folder::file_hash(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(folder::file_hash("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

using ImportedFiles = AppTest;

TEST_F(ImportedFiles, RemembersEachContentOnceAndKeepsTheNewest5000) {
  std::string full;
  // Joins h0 to h4999 with line feeds and none after the last, so the list starts exactly at the
  // cap of 5000.
  for (int i = 0; i < 5000; ++i) full += (i ? "\n" : "") + ("h" + std::to_string(i));
  set(kImportedHashesSetting, full);

  ASSERT_TRUE(fin_app::folder::remember_file(*app, "statement bytes"));
  auto hashes = fin_app::folder::seen_hashes(*app);
  ASSERT_EQ(hashes.size(), 5000u);
  // One more hash makes 5001, so the oldest, h0, is dropped from the front and the new one goes
  // last.
  EXPECT_EQ(hashes.front(), "h1");
  EXPECT_EQ(hashes.back(), folder::file_hash("statement bytes"));
  const std::string stored = setting(kImportedHashesSetting);

  ASSERT_TRUE(fin_app::folder::remember_file(*app, "statement bytes"));
  // Remembering the same bytes again neither adds a second entry nor moves the list along, so h1
  // is not pushed out.
  EXPECT_EQ(setting(kImportedHashesSetting), stored);
  EXPECT_TRUE(fin_app::folder::file_already_imported(*app, "statement bytes"));
  EXPECT_FALSE(fin_app::folder::file_already_imported(*app, "other bytes"));
}

TEST_F(ImportedFiles, LinesEndAtLineFeedsOrCrLf) {
  EXPECT_TRUE(fin_app::folder::seen_hashes(*app).empty());
  set(kImportedHashesSetting, "a\r\nb\n\nc\n");
  // The carriage return before a line feed is dropped, the blank line stays as an empty entry, and
  // the final line feed opens no further entry.
  EXPECT_EQ(fin_app::folder::seen_hashes(*app), (std::vector<std::string>{"a", "b", "", "c"}));
  ASSERT_TRUE(fin_app::folder::remember_file(*app, "x"));
  // Adding a hash rewrites the whole list with plain line feeds.
  EXPECT_EQ(setting(kImportedHashesSetting), "a\nb\n\nc\n" + folder::file_hash("x"));
}

TEST_F(ImportedFiles, AListThatDoesNotReadIsNeverWrittenOver) {
  set(kImportedHashesSetting, "first\nsecond");
  // Reading the list now fails while writes still go through.
  fail_reading(kImportedHashesSetting);
  const auto r = fin_app::folder::remember_file(*app, "new file");
  // Taking the failed read for an empty list would replace both stored hashes with the new one, so
  // the error must come back instead.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "database error: integer overflow");
  EXPECT_TRUE(fin_app::folder::seen_hashes(*app).empty());  // a question only: counts as none
  EXPECT_FALSE(fin_app::folder::file_already_imported(*app, "new file"));
  // Reading has to work again before the stored text can be compared.
  read_settings_again();
  EXPECT_EQ(setting(kImportedHashesSetting), "first\nsecond");
}

}  // namespace
}  // namespace fin_app
