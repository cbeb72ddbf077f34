// The Documents screen's commands through the dispatcher: filing a file, the vault, the filing
// log, the library folder and its Inbox, receipts; JSON in, JSON or the message out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "commands_fixture.hpp"
#include "fin_app/library/library.hpp"
#include "fin_ingest/testing/pdf_objects.hpp"
#include "test_doubles.hpp"

namespace marlow_desktop_lib {
namespace {

namespace fs = std::filesystem;
using fin_ingest::testing::text_pdf;
using fin_ingest::testing::TextPage;
using Json = fin_core::json::Json;
using testing::Step;

// Writes the content as a JSON array of numbers, the form in which the commands take file bytes:
// "Hi" becomes [72,105]. Reading through `unsigned char` keeps bytes from 0x80 up at 128 to 255; a
// signed char would turn them negative. Empty content gives [], because the value starts as an
// array.
std::string byte_list(std::string_view content) {
  Json bytes = Json::array();
  for (const unsigned char c : content) bytes.push_back(c);
  return bytes.dump();
}

// The name goes into the JSON as it is, without escaping, so callers must pass names free of
// quotes and backslashes. The doubled braces are `fmt` escapes for single ones.
std::string file_args(std::string_view name, std::string_view content) {
  return fmt::format(R"({{"name":"{}","bytes":{}}})", name, byte_list(content));
}

// Keeps both the library and the data folder under the fixture's own folder, so paths can be
// predicted and tests don't touch the user's files.
class DocumentsCommands : public testing::CommandsTest {
 protected:
  fs::path library() const { return folder.path() / "Marlow"; }
  // Separate from set-up because one test needs the state without a library first; a test that
  // files documents calls this itself.
  void use_library() {
    books->with([&](fin_app::App& app) { fin_app::library::with_library(app, library()); });
  }
  // Where exports are expected: the folder named by `XDG_DATA_HOME` below, then the bundle
  // identifier.
  fs::path data() const { return folder.path() / "data" / MARLOW_BUNDLE_IDENTIFIER; }
  // Base classes are constructed before members, so `folder` is ready when this initializer uses
  // it, and the variable is set before any test body runs.
  testing::EnvVar data_home_{"XDG_DATA_HOME", (folder.path() / "data").string()};
};

// A one-page bill whose lines feed the checks below: the statement date names the filed copy, and
// the amount 42.50 comes back as 4250 cents. The due date differs on purpose from the statement
// date, so a mix-up of the two would show.
const std::string kBill = text_pdf({TextPage{
    {"City Power", "Amount due 42.50", "Due date 03/01/2026", "Statement date 02/15/2026"}}});

TEST_F(DocumentsCommands, AFiledBillIsListedLoggedAndADuplicateTheSecondTime) {
  use_library();
  const auto first = value("file_document", file_args("power.pdf", kBill));
  // Stops the test if the answer is empty, since the lines below index into it.
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["kind"], "Bill");
  // The path is built from kind, sender, year and statement date: 02/15/2026 becomes 2026-02-15,
  // and the due date 03/01/2026 plays no part.
  EXPECT_EQ(first[0]["filedAs"], "Bills/City Power/2026/2026-02-15 City Power bill.pdf");
  EXPECT_TRUE(fs::is_regular_file(library() / first[0]["filedAs"].get<std::string>()));
  // The same name and bytes again: the answer is marked as a duplicate and points to the first
  // document's id instead of a new one.
  const auto again = value("file_document", file_args("power.pdf", kBill));
  EXPECT_EQ(again[0]["duplicate"], true);
  EXPECT_EQ(again[0]["documentId"], first[0]["documentId"]);

  // The query has spaces around it and a small c, yet finds "City Power", so the search trims its
  // text and ignores letter case. A single result also shows that the duplicate added no second
  // document.
  const auto listed = value("vault_list", R"({"query":" city "})");
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_EQ(listed[0]["fields"].size(), 1u);
  EXPECT_EQ(listed[0]["fields"][0]["label"], "Amount due");
  EXPECT_EQ(listed[0]["fields"][0]["cents"], 4250);
  const auto log = value("filing_log");
  // Both filings are logged, the duplicate included, and the newest comes first: entry 0 is the
  // second attempt.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["source"], "Added");
  EXPECT_EQ(log[0]["duplicate"], true);
  EXPECT_EQ(answer("clear_filing_log"), "null");
  EXPECT_EQ(answer("filing_log"), "[]");
}

// Sends one CSV with a single transaction through two import commands and uses the log's size to
// tell which of them writes to it.
TEST_F(DocumentsCommands, AnImportedFileWritesOneLogEntry) {
  const std::string csv = "Date,Description,Amount\n2026-01-05,ZZQ COFFEE,-4.50\n";
  const auto args = fmt::format(
      R"({{"name":"jan.csv","bytes":{},"account":"Acme","kind":"checking"}})", byte_list(csv));
  ASSERT_EQ(value("import_file", args)["added"], 1);
  // The row is already in the books, so nothing is added. This command takes no file name, and the
  // single log entry checked below shows that it writes none.
  EXPECT_EQ(
      value("import_statement", fmt::format(R"({{"bytes":{},"account":"Acme","kind":"checking"}})",
                                            byte_list(csv)))["added"],
      0);
  const auto log = value("filing_log");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["source"], "Added");
  EXPECT_EQ(log[0]["kind"], "Bank statement");
  EXPECT_EQ(log[0]["account"], "Acme");
  // The entry keeps the name the file was sent under.
  EXPECT_EQ(log[0]["original"], "jan.csv");
  // A refused import logs nothing.
  EXPECT_EQ(answer("import_file",
                   fmt::format(R"({{"name":"x.csv","bytes":{},"account":" ","kind":"checking"}})",
                               byte_list(csv))),
            "! Give the account a name.");
  EXPECT_EQ(value("filing_log").size(), 1u);
}

// Follows one document through the vault, from adding to deleting, with the access rights of the
// exported file checked on the way.
TEST_F(DocumentsCommands, VaultAddExportAndDelete) {
  const auto added = value("vault_add", file_args(" notes.txt ", "Total 4.20"));
  // The id is read from the answer, not assumed, because the export's file name contains it.
  const auto id = added["id"].get<std::int64_t>();
  EXPECT_EQ(added["name"], "notes.txt");
  const auto path = value("vault_export", fmt::format(R"({{"id":{}}})", id)).get<std::string>();
  // The id in front of the name keeps exports of two documents with the same name apart.
  EXPECT_EQ(fs::path(path), data() / "Exports" / fmt::format("vault-{}-notes.txt", id));
  EXPECT_EQ(testing::read_file(path), "Total 4.20");
  // The mask leaves just the nine permission bits, so special bits such as setgid can't disturb
  // the comparison. The file must be readable and writable by its owner alone, the folder open to
  // its owner alone.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(data() / "Exports").permissions() & fs::perms::all, fs::perms::owner_all);
  // A link planted at the target is replaced, not written through.
  const auto elsewhere = folder.path() / "elsewhere.txt";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // link is made.
  std::ofstream(elsewhere) << "keep";
  // `create_symlink` fails when something already exists at the path, so the first export has to
  // go.
  fs::remove(path);
  fs::create_symlink(elsewhere, path);
  ASSERT_EQ(value("vault_export", fmt::format(R"({{"id":{}}})", id)), path);
  // `is_symlink` looks at the entry itself and does not follow it. Together with the unchanged
  // text in `elsewhere`, this shows that a new file took the link's place.
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(testing::read_file(elsewhere), "keep");

  // Unknown ids are refused with a message, while unlinking a receipt that has no link just
  // answers null, and matching with nothing to match gives an empty result.
  const Step steps[] = {
      {"vault_add", R"({"name":"  ","bytes":[]})", "! Give the document a name."},
      {"vault_export", R"({"id":999})", "! That document isn't in the vault."},
      {"vault_delete", R"({"id":999})", "! That document isn't in the vault."},
      {"link_receipt", R"({"documentId":1,"txnId":999})", "! not found: transaction 999"},
      {"unlink_receipt", R"({"documentId":1})", "null"},
      {"match_receipts", "{}", R"({"autoLinked":0,"items":[]})"},
      {"vault_read_again", "{}", "0"},
  };
  run(steps);
  EXPECT_EQ(answer("vault_delete", fmt::format(R"({{"id":{}}})", id)), "null");
  EXPECT_EQ(answer("vault_list", R"({"query":""})"), "[]");
}

// Checks the same commands first without and then with a library. Without one, the folder queries
// and the scan answer null, not an error; opening a folder is refused.
TEST_F(DocumentsCommands, TheLibraryFolderAndItsInbox) {
  // An empty optional means no library, so this puts the books in that state whatever the fixture
  // chose.
  books->with([&](fin_app::App& app) { fin_app::library::with_library(app, std::nullopt); });
  const Step without[] = {
      {"library_folder", "{}", "null"},
      {"inbox_folder", "{}", "null"},
      {"scan_inbox", "{}", "null"},
      {"open_marlow_folder", R"({"which":"inbox"})", "! There's no Marlow folder yet."},
      {"set_library_folder", R"({"path":"Documents/Marlow"})",
       "! Enter the full path of the folder, for example /Users/you/Documents/Marlow or "
       "C:\\Users\\you\\Documents\\Marlow."},
  };
  run(without);
  use_library();
  EXPECT_EQ(value("library_folder"), library().string());
  EXPECT_EQ(value("inbox_folder"), (library() / "Inbox").string());
  // Nothing in the test makes this folder, so it must exist as a result of the calls above.
  EXPECT_TRUE(fs::is_directory(library() / "Inbox"));
  // Binary mode keeps the PDF's bytes as they are. The file is closed by the end of the statement
  // but is still new when the scan runs next.
  std::ofstream(library() / "Inbox" / "bill.pdf", std::ios::binary) << kBill;
  // Just written: not settled yet.
  EXPECT_EQ(answer("scan_inbox"), R"({"filed":[],"failed":[],"more":false,"waiting":["bill.pdf"]})");
}

// The rows depend on the folder added first: it makes the second add a duplicate, and it makes the
// same path unusable for receipts.
TEST_F(DocumentsCommands, WatchedFoldersAndTheReceiptsFolder) {
  use_library();
  const auto downloads = folder.path() / "Downloads";
  fs::create_directories(downloads);
  const auto args =
      fmt::format(R"({{"path":"{}","mode":"move","onlyFinancial":false}})", downloads.string());
  const auto list = value("add_watched_folder", args);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["mode"], "move");
  EXPECT_FALSE(list[0]["lastScan"].is_null());  // the first pass ran before the answer
  const std::string receipts_here = fmt::format(R"({{"path":"{}"}})", downloads.string());
  const Step steps[] = {
      {"add_watched_folder", args, "! Marlow already watches that folder."},
      {"add_watched_folder", R"({"path":"/x","mode":"sideways","onlyFinancial":true})",
       "! invalid args `mode` for command `add_watched_folder`: unknown variant `sideways`, "
       "expected `copy` or "
       "`move`"},
      {"update_watched_folder", R"({"folder":{"path":"/elsewhere"}})",
       "! Marlow doesn't watch that folder."},
      {"receipt_folder", "{}", "null"},
      {"watch_receipts", receipts_here,
       "! That's your statements folder. Use a separate folder for receipts."},
  };
  // These refusals must leave the watched folder as it was, because the update that follows
  // expects to find it.
  run(steps);
  // An update of the path alone puts every other choice back to its default.
  const auto updated = value("update_watched_folder",
                             fmt::format(R"({{"folder":{{"path":"{}"}}}})", downloads.string()));
  // It was "move" when added, so "copy" shows that an omitted field falls back to its default and
  // does not keep the stored value. A caller must send the whole record to change one choice.
  EXPECT_EQ(updated[0]["mode"], "copy");
  EXPECT_EQ(updated[0]["kind"], "checking");
  EXPECT_EQ(value("scan_watched_folders").size(), 1u);
  EXPECT_EQ(answer("stop_watching"), "null");
  EXPECT_EQ(answer("watched_folder"), "null");
}

TEST_F(DocumentsCommands, PaystubsAndStatementsForTheHousehold) {
  // The doubled backslash leaves the two characters \n in the text, which JSON then reads as a
  // line break. A real line break inside a JSON string would make the body invalid.
  const std::string stub =
      "Employer: Acme\\nPay period start 2026-03-01\\nPeriod ending 2026-03-15\\nGross Pay "
      "3,000.00\\n"
      "Federal income tax 300.00\\nState tax 100.00\\nNet Pay 2,600.00";
  const auto summary = value("read_paystub", fmt::format(R"({{"text":"{}"}})", stub));
  // A period from the 1st to the 15th is read as twice a month, so the yearly gross is 3,000.00
  // times 24, or 7,200,000 cents. Read as every two weeks, it would be 26 times and give
  // 7,800,000.
  EXPECT_EQ(summary["frequency"], "semimonthly");
  EXPECT_EQ(summary["annualGrossCents"], 7'200'000);
  const auto row = value("apply_paystub", fmt::format(R"({{"text":"{}","person":0}})", stub));
  EXPECT_EQ(row["label"], "Acme salary");
  EXPECT_EQ(row["annualCents"], 7'200'000);
  const std::string to_nobody = fmt::format(R"({{"text":"{}","person":9}})", stub);
  // In the raw strings \n also stays two characters for JSON to decode. The claim must match in
  // letter case: "FRA" is refused, "fra" is accepted and answers 2,345 times 12 months, or
  // 2,814,000 cents.
  const Step steps[] = {
      {"read_paystub", R"({"text":"nothing here"})",
       "! I couldn't find the gross pay on this paystub."},
      {"apply_paystub", to_nobody, "! Choose one of the people in your household."},
      {"apply_ssa_statement",
       R"({"text":"Your Social Security Statement\nfull retirement age 67 $2,345","person":0,"claim":"FRA"})",
       "! Choose age 62, full retirement age or age 70."},
      {"apply_ssa_statement",
       R"({"text":"Your Social Security Statement\nfull retirement age 67 $2,345","person":0,"claim":"fra"})",
       "2814000"},
  };
  run(steps);
}

}  // namespace
}  // namespace marlow_desktop_lib
