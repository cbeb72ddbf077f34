// Bills matched to their payments, and renaming a biller with its library files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "books_fixture.hpp"
#include "fin_app/budgets/bills.hpp"
#include "fin_app/library/library.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/testing/process_locks.hpp"
#include "fin_db/documents.hpp"
#include "fin_ingest/bill.hpp"
#include "fin_ingest/library_names.hpp"

namespace {

namespace fs = std::filesystem;
namespace bills = fin_app::bills;
using books_test::error_of;

constexpr std::string_view kWaterBill =
    "HILLTOP WATER DISTRICT\nAmount Due $120.00\nDue Date 03/15/2026\nStatement Date 03/01/2026";

class Bills : public books_test::Books {
 protected:
  void SetUp() override {
    Books::SetUp();
    checking_ = account("Checking");
  }

  std::int64_t document(std::string_view name, std::string_view text,
                        std::string_view kind = "Bill") {
    auto row =
        fin_db::documents::add_document(db(), name, kind, 2026, "2026-03-02", 3, "{}", text, "pdf");
    EXPECT_TRUE(row) << row.error().text();
    return row ? row->id : 0;
  }

  std::string names() {
    std::string out;
    const auto docs = fin_db::documents::list_documents(db(), "");
    for (const auto& d : docs.value()) out += d.name + ";";
    return out;
  }

  static void write(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::int64_t checking_ = 0;
};

TEST_F(Bills, TheFirstBillTakesTheOnePaymentAndTheOtherIsOverdue) {
  const auto first = document("a.pdf", kWaterBill);
  const auto second = document("b.pdf", kWaterBill);
  const auto card =
      document("c.pdf", "Capital One\nStatement Date 03/01/2026", "Credit card statement");
  document("note.pdf", kWaterBill, "Receipt");
  const auto ids = add({{checking_, "2026-03-10", -12000, "Hilltop Water", std::nullopt},
                        {checking_, "2026-03-11", -4500, "CAPITAL ONE PAYMENT", std::nullopt},
                        {checking_, "2026-05-11", -12000, "Hilltop Water", std::nullopt}});
  auto report = bills::match_bills(*app);
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(report->auto_linked, 1u);
  ASSERT_EQ(report->bills.size(), 3u);
  EXPECT_EQ(fin_core::json::write(bills::to_json(report->bills[0])),
            "{\"documentId\":" + std::to_string(first) +
                ",\"name\":\"a.pdf\",\"kind\":\"Bill\",\"biller\":\"Hilltop Water District\","
                "\"service\":\"Water\",\"statementDate\":\"2026-03-01\",\"dueDate\":\"2026-03-15\","
                "\"amountDueCents\":12000,\"minimumDueCents\":null,\"last4\":null,\"status\":"
                "\"paid\",\"paid\":{\"id\":" +
                std::to_string(ids[0]) +
                ",\"day\":\"2026-03-10\",\"payee\":\"Hilltop Water\",\"cents\":-12000},"
                "\"candidates\":[]}");
  EXPECT_EQ(report->bills[1].document_id, second);
  EXPECT_EQ(report->bills[1].status, "overdue");
  EXPECT_EQ(report->bills[2].document_id, card);
  EXPECT_EQ(report->bills[2].status, "suggested");
  ASSERT_EQ(report->bills[2].candidates.size(), 1u);
  EXPECT_EQ(report->bills[2].candidates[0].id, ids[1]);

  // A link to a line that is gone counts as none; a missing line is refused.
  EXPECT_EQ(error_of(bills::link_bill(*app, second, 999999)), "not found: transaction 999999");
  ASSERT_TRUE(bills::unlink_bill(*app, first));
  ASSERT_TRUE(bills::link_bill(*app, second, ids[0]));
  report = bills::match_bills(*app);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->bills[0].status, "overdue");
  EXPECT_EQ(report->bills[1].status, "paid");
}

TEST_F(Bills, RenamingMovesTheLibraryFilesOfThatCompany) {
  const fs::path root = dir / "lib";
  fin_app::library::with_library(*app, root);
  const std::string stored = "2026-03-01 Hilltop Water District Water bill.pdf";
  const auto a = document(stored, kWaterBill);
  document("other.pdf", "Riverside Gardening\nAmount Due $10.00");
  const fs::path old_folder = root / "Bills" / "Hilltop Water District" / "2026";
  write(old_folder / stored, "bill bytes");

  EXPECT_EQ(error_of(bills::rename_biller(*app, a, std::string(61, 'x'))),
            "Enter the company's name (up to 60 letters).");
  EXPECT_EQ(error_of(bills::rename_biller(*app, 424242, "Hilltop")),
            "That document isn't in the vault.");
  auto renamed = bills::rename_biller(*app, a, "  Hilltop Water LLC ");
  ASSERT_TRUE(renamed) << renamed.error().text();
  EXPECT_EQ(*renamed, 1u);
  EXPECT_EQ(setting("biller_names"), "{\"hilltop water district\":\"Hilltop Water\"}");
  const std::string now = "2026-03-01 Hilltop Water bill.pdf";
  EXPECT_EQ(names(), "other.pdf;" + now + ";");
  EXPECT_EQ(read(root / "Bills" / "Hilltop Water" / "2026" / now), "bill bytes");
  EXPECT_FALSE(fs::exists(root / "Bills" / "Hilltop Water District"));
}

// A stored name is outside input: one that climbs out of the library, or a library file that is
// a link, never makes the rename read, copy or remove anything outside the "Bills" folder.
TEST_F(Bills, RenamingTouchesNothingOutsideTheBillsFolder) {
  const fs::path root = dir / "lib";
  fin_app::library::with_library(*app, root);
  write(dir / "x", "keep me");
  write(root / "Bills" / "Hilltop Water District" / "2026" / "keep.txt", "folder stays");
  const auto climbing = document("../../x", kWaterBill);
  const std::string stored = "2026-03-01 Hilltop Water District Water bill.pdf";
  document(stored, kWaterBill);
  const fs::path link = root / "Bills" / "Hilltop Water District" / "2026" / stored;
  fs::create_symlink(dir / "x", link);

  auto renamed = bills::rename_biller(*app, climbing, "Hilltop Water");
  ASSERT_TRUE(renamed) << renamed.error().text();
  EXPECT_EQ(*renamed, 2u);
  EXPECT_EQ(read(dir / "x"), "keep me");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(root / "Bills" / "Hilltop Water"));
  EXPECT_EQ(read(root / "Bills" / "Hilltop Water District" / "2026" / "keep.txt"), "folder stays");

  set("biller_names", "[]");
  EXPECT_EQ(error_of(bills::rename_biller(*app, climbing, "Hilltop"))
                .rfind("saved biller names are unreadable: ", 0),
            0u);
  EXPECT_EQ(setting("biller_names"), "[]");
}

// The library's folders are never reached through a link: with "Bills" a link to a tree outside
// that holds the same company and file, the rename neither moves nor copies the outside file.
TEST_F(Bills, RenamingNeverFollowsALinkToTheBillsFolder) {
  const fs::path root = dir / "lib";
  fin_app::library::with_library(*app, root);
  const std::string stored = "2026-03-01 Hilltop Water District Water bill.pdf";
  const auto bill = document(stored, kWaterBill);
  const fs::path outside = dir / "elsewhere";
  write(outside / "Bills" / "Hilltop Water District" / "2026" / stored, "not the library's");
  fs::create_directories(root);
  fs::create_directory_symlink(outside / "Bills", root / "Bills");

  auto renamed = bills::rename_biller(*app, bill, "Hilltop Water");
  ASSERT_TRUE(renamed) << renamed.error().text();
  EXPECT_EQ(read(outside / "Bills" / "Hilltop Water District" / "2026" / stored),
            "not the library's");
  EXPECT_FALSE(fs::exists(outside / "Bills" / "Hilltop Water"));
}

// A bill's library file that is the store (or its log) under another name, as a folder copied
// with hard links leaves it, is left where it is, unread, and the rename goes on to the other
// bills: the process keeps its locks on the store, and none of the store's bytes are copied into
// the library. A named pipe in its place is passed over without waiting (a plain open would wait
// for good: this test would then hang until ctest's time limit).
TEST_F(Bills, RenamingLeavesALibraryFileThatIsTheStoreUnreadAndGoesOn) {
  const fs::path root = dir / "lib";
  fin_app::library::with_library(*app, root);
  const auto bill_of = [](int month) {
    return fmt::format(
        "HILLTOP WATER DISTRICT\nAmount Due $120.00\nDue Date {:02}/15/2026\nStatement Date "
        "{:02}/01/2026",
        month, month);
  };
  // Newest first, as the rename walks them: the store, its log, then a bill's own file.
  const fs::path was = root / "Bills" / "Hilltop Water District" / "2026";
  const fs::path store = dir / "marlow.db";
  write(was / "2026-01-01 Hilltop Water District Water bill.pdf", "january");
  const auto bill = document("2026-01-01 Hilltop Water District Water bill.pdf", bill_of(1));
  for (const auto& [month, part] : {std::pair{2, "-wal"}, std::pair{3, ""}}) {
    const auto name = fmt::format("2026-{:02}-01 Hilltop Water District Water bill.pdf", month);
    document(name, bill_of(month));
    fs::create_hard_link(store.native() + part, was / name);
  }
  ASSERT_TRUE(fin_core::testing::locked_by_this_process(store));

  auto renamed = bills::rename_biller(*app, bill, "Hilltop Springs");
  ASSERT_TRUE(renamed) << renamed.error().text();
  EXPECT_EQ(*renamed, 3u);
  EXPECT_TRUE(fin_core::testing::locked_by_this_process(store));
  EXPECT_EQ(names(),
            "2026-03-01 Hilltop Springs Water bill.pdf;2026-02-01 Hilltop Springs Water bill.pdf;"
            "2026-01-01 Hilltop Springs Water bill.pdf;");
  const fs::path now = root / "Bills" / "Hilltop Springs" / "2026";
  EXPECT_EQ(read(now / "2026-01-01 Hilltop Springs Water bill.pdf"), "january");
  for (const int month : {2, 3}) {
    SCOPED_TRACE(month);
    EXPECT_EQ(fs::hard_link_count(
                  was / fmt::format("2026-{:02}-01 Hilltop Water District Water bill.pdf", month)),
              2u);
    EXPECT_FALSE(
        fs::exists(now / fmt::format("2026-{:02}-01 Hilltop Springs Water bill.pdf", month)));
  }

  const fs::path pipe = now / "2026-03-01 Hilltop Springs Water bill.pdf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  renamed = bills::rename_biller(*app, bill, "Hilltop Wells");
  ASSERT_TRUE(renamed) << renamed.error().text();
  EXPECT_EQ(*renamed, 3u);
  EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
  EXPECT_EQ(
      read(root / "Bills" / "Hilltop Wells" / "2026" / "2026-01-01 Hilltop Wells Water bill.pdf"),
      "january");
}

// Only the file the rename read goes: one put in its place between the copy and the removal
// stays.
TEST_F(Bills, RenamingRemovesOnlyTheFileItRead) {
  const fs::path root = dir / "lib";
  fin_app::library::with_library(*app, root);
  const std::string stored = "2026-03-01 Hilltop Water District Water bill.pdf";
  const auto bill = document(stored, kWaterBill);
  const fs::path was = root / "Bills" / "Hilltop Water District" / "2026";
  write(was / stored, "bill bytes");
  bills::on_bill_copied_for_tests([&] {
    write(was / "swap", "put in its place");
    fs::rename(was / "swap", was / stored);
  });
  auto renamed = bills::rename_biller(*app, bill, "Hilltop Water");
  bills::on_bill_copied_for_tests({});
  ASSERT_TRUE(renamed) << renamed.error().text();
  EXPECT_EQ(*renamed, 1u);
  EXPECT_EQ(read(root / "Bills" / "Hilltop Water" / "2026" / "2026-03-01 Hilltop Water bill.pdf"),
            "bill bytes");
  EXPECT_EQ(read(was / stored), "put in its place");
}

}  // namespace
