// The export and report commands through the dispatcher: the files they leave in the Exports
// folder of the data folder, the names, and the refusals as the page sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "commands_fixture.hpp"
#include "shell/dialogs.hpp"
#include "test_doubles.hpp"

namespace marlow_desktop_lib {
namespace {

namespace fs = std::filesystem;
using testing::CommandsTest;
using testing::Step;

// Runs the export and report commands against a data folder of its own and checks both the answers
// and the files left on disk. The constructor points XDG_DATA_HOME into the test's folder before
// any command runs, so exports() names the place where the files must land. Tests get a file's
// name through written(), which also checks its folder, and compare listing() before and after a
// group of refusals to show that none of them left a file behind. The variable belongs to the
// whole process, so the destructor puts back what was there.
class ReportCommands : public CommandsTest {
 protected:
  ReportCommands() {
    // Copied into a string at once, since the pointer from getenv need not survive the setenv that
    // follows.
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
    point_data_at(folder.path() / "data");
  }
  ~ReportCommands() override {
    // An empty optional means the variable was not set at all, which is not the same as set to an
    // empty text, so it is removed again instead.
    if (old_) {
      ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

  void point_data_at(const fs::path& data) { ::setenv("XDG_DATA_HOME", data.c_str(), 1); }

  fs::path exports() const { return folder.path() / "data" / "app.marlow.desktop" / "Exports"; }

  std::set<std::string> listing() const {
    std::set<std::string> names;
    // No Exports folder counts as no files; directory_iterator would throw on a missing folder.
    if (!fs::exists(exports())) return names;
    for (const auto& entry : fs::directory_iterator(exports()))
      names.insert(entry.path().filename());
    return names;
  }

  // The answer of a command that answers a path in the Exports folder: the file's name.
  std::string written(std::string_view command, std::string_view args) {
    const auto path = value(command, args);
    // Any answer that is not text, such as null, becomes a marker no file name equals, so the
    // caller's comparison fails instead of get throwing.
    if (!path.is_string()) return "! not a path";
    const fs::path got = path.get<std::string>();
    EXPECT_EQ(got.parent_path(), exports());
    return got.filename();
  }

 private:
  std::optional<std::string> old_;
};

TEST_F(ReportCommands, ExportsNameTheirFilesFromTheRangeAndNeverReplaceOne) {
  answer("add_manual_account", R"({"name":"Checking","kind":"checking","balanceCents":0})");
  // Three lines on consecutive days across a month's end, 30 January to 1 February. The comma in
  // the payee makes the CSV quote that field.
  add_lines(1, 3, "2026-01-30", -1250, "Smith, J");
  const auto name = [](std::string_view tail) {
    return "marlow-transactions-2026-01-01-to-2026-03-31" + std::string(tail);
  };
  // The first export takes the plain name. Numbering goes by the full name with its extension, so
  // the .xlsx below starts without a number although three .csv files exist by then.
  EXPECT_EQ(written("export_transactions", R"({"from":"2026-01-01","to":"2026-03-31"})"),
            name(".csv"));
  // A null side counts as no side given, and the taken name moves the file on to (2).
  EXPECT_EQ(
      written("export_transactions", R"({"from":"2026-01-01","to":"2026-03-31","side":null})"),
      name(" (2).csv"));
  // Spaces around the dates and the side are dropped before the name is built, so only the number
  // differs.
  EXPECT_EQ(
      written("export_transactions", R"({"from":" 2026-01-01 ","to":"2026-03-31","side":" all "})"),
      name(" (3).csv"));
  // The business side is off: a side word changes nothing.
  EXPECT_EQ(written("export_transactions_xlsx",
                    R"({"from":"2026-01-01","to":"2026-03-31","side":"business"})"),
            name(".xlsx"));
  // The whole file is compared: CRLF line ends, cents written as -12.50 for -1250, and empty
  // fields for the missing memo and category.
  EXPECT_EQ(testing::read_file(exports() / name(".csv")),
            "Date,Account,Payee,Memo,Amount,Category\r\n"
            "2026-01-30,Checking,\"Smith, J\",,-12.50,\r\n"
            "2026-01-31,Checking,\"Smith, J\",,-12.50,\r\n"
            "2026-02-01,Checking,\"Smith, J\",,-12.50,\r\n");
  const auto before = listing();
  // The dates become part of the file name, so one carrying path pieces has to be refused. An
  // unknown side is refused even while the business side is off, when the known word "business" is
  // accepted.
  const Step refused[] = {
      {"export_transactions", R"({"from":"2026-01-01/../../x","to":"2026-03-31"})",
       "! not a date: 2026-01-01/../../x"},
      {"export_transactions", R"({"from":"2026-01-01","to":"2026-03-31","side":"desk"})",
       "! Unknown side \"desk\"."},
      {"export_transactions_xlsx", R"({"from":"2026-01-01"})",
       "! invalid args `to` for command `export_transactions_xlsx`: command "
       "export_transactions_xlsx missing required key to"},
  };
  run(refused);
  EXPECT_EQ(listing(), before);
  // Marking an account as business does not turn the business side on; the setting does, and it is
  // written straight to the database below.
  answer("set_account_side", R"({"accountId":1,"side":"business"})");
  EXPECT_EQ(answer("business_enabled"), "false");
  books->with([](fin_app::App& a) { ASSERT_TRUE(a.db().set_setting("business_enabled", "1")); });
  EXPECT_EQ(answer("business_enabled"), "true");
  // With the setting on, the side is matched without regard to case and changes the name's prefix,
  // so no number is needed.
  EXPECT_EQ(written("export_transactions",
                    R"({"from":"2026-01-01","to":"2026-03-31","side":"Business"})"),
            "marlow-business-transactions-2026-01-01-to-2026-03-31.csv");
}

TEST_F(ReportCommands, ReportsAreSavedUnderTheCleanedStem) {
  // The characters &, : and / are dropped but spaces stay, which leaves two in a row where the &
  // stood.
  EXPECT_EQ(
      written("save_report", R"({"stem":"Rent & bills: Q1/Q2","kind":"csv","content":"a,b\r\n"})"),
      "Rent  bills Q1Q2.csv");
  EXPECT_EQ(testing::read_file(exports() / "Rent  bills Q1Q2.csv"), "a,b\r\n");
  // Nothing usable is left of this stem, so the fallback name is used, and the file stays inside
  // Exports.
  EXPECT_EQ(written("save_report", R"({"stem":"../..","kind":"html","content":"<p>x</p>"})"),
            "marlow-report.html");
  const std::string doc =
      R"({"title":"Cash flow","subtitle":"January","blocks":[{"type":"big","text":"$1.00"},)"
      R"({"type":"table","columns":["Period","In"],"rows":[["2026-01","$1.00"]]}]})";
  EXPECT_EQ(written("save_pdf_report", R"({"stem":"../..","doc":)" + doc + "}"),
            "marlow-report.pdf");
  EXPECT_EQ(written("save_pdf_report", R"({"stem":"../..","doc":)" + doc + "}"),
            "marlow-report (2).pdf");
  EXPECT_EQ(testing::read_file(exports() / "marlow-report.pdf").substr(0, 8), "%PDF-1.5");
  const auto before = listing();
  std::string wide =
      R"({"stem":"wide","doc":{"title":"t","subtitle":"","blocks":[{"type":"table","columns":[)";
  // Builds 52 column names, with a comma before each but the first. The rows stay empty, so the
  // refusal can only come from the column count.
  for (int i = 0; i < 52; ++i) wide += (i ? ",\"c\"" : "\"c\"");
  wide += R"(],"rows":[]}]}})";
  // Kinds and block types are matched by exact case: "CSV" and "Heading" are refused. The
  // malformed documents fail while the arguments are read, and the messages name what was
  // expected.
  const Step refused[] = {
      {"save_report", R"({"stem":"x","kind":"CSV","content":""})",
       "! Reports can be saved as html, csv, json."},
      {"save_report", R"({"stem":"x","kind":"pdf","content":""})",
       "! Reports can be saved as html, csv, json."},
      {"save_pdf_report", R"({"stem":"x","doc":{"subtitle":"","blocks":[]}})",
       "! invalid args `doc` for command `save_pdf_report`: missing field `title`"},
      {"save_pdf_report",
       R"({"stem":"x","doc":{"title":"t","subtitle":"","blocks":[{"type":"Heading","text":"h"}]}})",
       "! invalid args `doc` for command `save_pdf_report`: unknown variant `Heading`, expected "
       "one "
       "of `heading`, `paragraph`, `big`, `note`, `table`"},
      {"save_pdf_report", R"({"stem":"x","doc":{"title":"t","subtitle":"","blocks":[7]}})",
       "! invalid args `doc` for command `save_pdf_report`: invalid type: integer `7`, expected "
       "internally tagged enum Block"},
      {"save_pdf_report", R"({"stem":"x","doc":["t",""]})",
       "! invalid args `doc` for command `save_pdf_report`: invalid length 2, expected struct "
       "PdfDoc with 3 elements"},
      {"save_pdf_report", wide, "! That table has too many columns to save as a PDF."},
  };
  run(refused);
  EXPECT_EQ(listing(), before);
}

TEST_F(ReportCommands, ThePathIsTextEvenWhenTheFolderNameIsNotUtf8) {
  // The byte FF is never valid in UTF-8, so the answer carries the replacement character (EF BF
  // BD) while the folder on disk keeps the raw byte. exports() still names the `data` folder, so
  // written() can't be used here.
  point_data_at(folder.path() / "d\xff");
  const auto path = value("save_report", R"({"stem":"r","kind":"json","content":"{}"})");
  EXPECT_EQ(
      path,
      (folder.path() / "d\xEF\xBF\xBD" / "app.marlow.desktop" / "Exports" / "r.json").string());
  EXPECT_TRUE(fs::exists(folder.path() / "d\xff" / "app.marlow.desktop" / "Exports" / "r.json"));
}

TEST_F(ReportCommands, HouseholdWorkbookGoesWhereTheDialogSaysElseIntoExports) {
  const fs::path home = folder.path() / "home";
  fs::create_directories(home / "Documents");
  // Both variables lead into the test's folder, so the start folder checked below doesn't depend
  // on the home of whoever runs the tests.
  testing::EnvVar home_var("HOME", home.string());
  testing::EnvVar config_var("XDG_CONFIG_HOME", (home / ".config").string());
  using Kind = shell::SaveChoice::Kind;
  const std::string range = R"({"from":"2026-03-01","to":"2026-03-31"})";

  // No window, no dialog: the suggested name in Exports, never over an earlier file.
  EXPECT_EQ(written("export_household_workbook", range), "marlow-household-2026-03-15.xlsx");
  EXPECT_EQ(written("export_household_workbook", range), "marlow-household-2026-03-15 (2).xlsx");
  const auto asked = dialogs->save_requests();
  // The dialog is asked for each time, even though neither request got a place from it.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].title, "Save household workbook");
  EXPECT_EQ(asked[0].name, "marlow-household-2026-03-15.xlsx");
  EXPECT_EQ(asked[0].filter, "Excel workbook");
  EXPECT_EQ(asked[0].extension, "xlsx");
  EXPECT_EQ(asked[0].start, home / "Documents");

  // The test neither creates the `chosen` folder nor gives an extension; the last case expects the
  // export to add .xlsx and the file to exist.
  const fs::path mine = folder.path() / "chosen" / "mine";
  // Cancelling answers null, a dialog's error is passed on as the refusal, and a backwards range
  // is refused even when a place was chosen.
  const struct {
    tl::expected<shell::SaveChoice, std::string> choice;
    std::string args;
    std::string answer;
  } cases[] = {
      {shell::SaveChoice{Kind::Cancelled, {}}, range, "null"},
      {tl::unexpected(std::string("The chosen place isn't on this computer.")), range,
       "! The chosen place isn't on this computer."},
      {shell::SaveChoice{Kind::Chosen, mine.string()}, R"({"from":"2026-03-31","to":"2026-03-01"})",
       "! The start date is after the end date."},
      {shell::SaveChoice{Kind::Chosen, mine.string()}, range,
       fin_core::json::write(fin_core::json::Json(mine.string() + ".xlsx"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    dialogs->script_save(c.choice);
    EXPECT_EQ(answer("export_household_workbook", c.args), c.answer);
  }
  EXPECT_TRUE(fs::exists(mine.string() + ".xlsx"));
  // Still the two files from before: the chosen one was not also saved into Exports.
  EXPECT_EQ(listing().size(), 2u);
  EXPECT_EQ(answer("export_household_workbook", R"({"from":"2026-03-01"})").substr(0, 2), "! ");
}

TEST_F(ReportCommands, WithoutADataFolderNothingIsWritten) {
  ::unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Copied before HOME is removed, for the fixture restores only XDG_DATA_HOME.
  const std::optional<std::string> kept = home ? std::optional<std::string>(home) : std::nullopt;
  ::unsetenv("HOME");
  // The checks here are EXPECT, not ASSERT, so a failure still reaches the line that restores
  // HOME.
  EXPECT_EQ(answer("save_report", R"({"stem":"r","kind":"json","content":"{}"})"),
            "! neither XDG_DATA_HOME nor HOME is set");
  EXPECT_EQ(answer("export_transactions", R"({"from":"2026-01-01","to":"2026-01-31"})"),
            "! neither XDG_DATA_HOME nor HOME is set");
  if (kept) ::setenv("HOME", kept->c_str(), 1);
}

}  // namespace
}  // namespace marlow_desktop_lib
