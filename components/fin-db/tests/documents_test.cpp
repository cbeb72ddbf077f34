// Documents and receipt links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fin_db/documents.hpp"
#include "lines_fixture.hpp"

namespace fin_db::testing {
namespace {

using documents::DocRow;
using documents::ReceiptLink;

// Checks that documents can be added, found again, searched, changed and tied to ledger lines as
// receipts. Most rows go in through add, which calls add_document and records a failure without
// stopping the test; they are then read back through the module's other calls or plain SQL. listed
// keeps only the names a search returns, in their order, so one comparison checks both the matches
// and the sorting. Links need both a stored document and a stored line, so the receipt test makes
// those first.
class DocumentsTest : public LinesTest {
 protected:
  // The size is taken from the content, so the default "bytes" is stored as 5. After a failed add
  // the caller gets a default DocRow, whose id belongs to no row added here.
  DocRow add(std::string_view name, std::string_view body = "", std::string_view content = "bytes",
             std::string_view added = "2026-03-01", std::string_view kind = "Receipt") {
    auto r = fin_db::documents::add_document(*db, name, kind, 2026, added,
                                             static_cast<std::int64_t>(content.size()), "[1]", body,
                                             content);
    EXPECT_TRUE(r) << r.error().text();
    return r.value_or(DocRow{});
  }
  std::vector<std::string> listed(std::string_view search) {
    std::vector<std::string> out;
    auto r = fin_db::documents::list_documents(*db, search);
    EXPECT_TRUE(r) << r.error().text();
    for (const auto& d : r.value_or(std::vector<DocRow>{})) out.push_back(d.name);
    return out;
  }
};

TEST_F(DocumentsTest, AddReturnsTheStoredRow) {
  // A text of two spaces counts as no text, so has_text is false, while " x " sets it. The text is
  // still stored untouched: document_text gives both spaces back below.
  const DocRow blank = add("a.pdf", "  ");
  EXPECT_EQ(blank, (DocRow{blank.id, "a.pdf", "Receipt", 2026, "2026-03-01", 5, "[1]", false}));
  EXPECT_TRUE(add("b.pdf", " x ").has_text);
  EXPECT_EQ(q("SELECT substr(gid, 1, 2) FROM document WHERE id = " + std::to_string(blank.id)),
            "f:");

  auto file = fin_db::documents::get_document(*db, blank.id);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, (documents::DocFile{"a.pdf", "bytes"}));
  EXPECT_EQ(fin_db::documents::document_text(*db, blank.id).value(),
            std::optional<std::string>("  "));
  // A missing year and empty content are both accepted. The content comes back as an empty string,
  // which is not the same as an absent document.
  auto none = fin_db::documents::add_document(*db, "none", "Other", std::nullopt, "2026-03-01", 0,
                                              "[]", "", "");
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_EQ(none->year, std::nullopt);
  EXPECT_EQ(fin_db::documents::get_document(*db, none->id).value()->content, "");
}

TEST_F(DocumentsTest, DuplicatesByNameAndBytes) {
  // Equal bytes under two names are both accepted. The search by content alone answers with the
  // earlier row, and adding the name picks out the later one.
  const auto first = add("one.pdf", "", "same").id;
  const auto second = add("two.pdf", "", "same").id;
  EXPECT_EQ(fin_db::documents::find_document_by_content(*db, "same").value(), first);
  EXPECT_EQ(fin_db::documents::find_document(*db, "two.pdf", "same", 4).value(), second);
  EXPECT_EQ(fin_db::documents::find_document(*db, "TWO.pdf", "same", 4).value(),
            std::nullopt);  // names compare exactly
  // Name and bytes agree here, but the size given is 5 instead of 4, so nothing is found.
  EXPECT_EQ(fin_db::documents::find_document(*db, "two.pdf", "same", 5).value(), std::nullopt);
  EXPECT_EQ(fin_db::documents::find_document_by_content(*db, "sam").value(), std::nullopt);
}

TEST_F(DocumentsTest, SearchDropsWildcardsAndOrdersNewestFirst) {
  // Several rows share a date on purpose: among equal dates the one added later comes first, so
  // "lease" precedes "rent march".
  add("50off coupon", "", "1", "2026-01-01");
  add("500 off", "", "2", "2026-01-01");
  add("rent march", "", "3", "2026-02-01");
  add("lease", "monthly RENT due", "4", "2026-02-01");
  add("x", "", "5", "2026-03-01", "Rental");
  add("back\\slash", "", "7", "2026-01-01");
  const std::vector<std::string> all{"x",           "lease",   "rent march",
                                     "back\\slash", "500 off", "50off coupon"};
  // "%" and "_" never act as wildcards: they are dropped from the search.
  EXPECT_EQ(listed("50%_off"), (std::vector<std::string>{"50off coupon"}));
  // Dropping "_" leaves "50ff", which no row contains. As a wildcard it would have matched
  // "50off".
  EXPECT_EQ(listed("50_ff"), (std::vector<std::string>{}));
  // A backslash is ordinary text in a search, not an escape.
  EXPECT_EQ(listed("k\\s"), (std::vector<std::string>{"back\\slash"}));
  // The search is trimmed and ignores case, and it looks at kind, text and name: "x" matches by
  // "Rental", "lease" by its text and "rent march" by its name.
  EXPECT_EQ(listed("  Rent "), (std::vector<std::string>{"x", "lease", "rent march"}));
  EXPECT_EQ(listed(""), all);
  EXPECT_EQ(listed(" %_ "), all);
}

TEST_F(DocumentsTest, ChangesAndDeletedIds) {
  const auto id = add("scan.pdf", "old").id;
  // A new reading replaces the text too: the empty one overwrites "old", so has_text turns false.
  // Name, date and size stay.
  auto read = fin_db::documents::update_document_reading(*db, id, "Bill", std::nullopt, "[2]", "");
  ASSERT_TRUE(read);
  EXPECT_EQ(**read, (DocRow{id, "scan.pdf", "Bill", std::nullopt, "2026-03-01", 5, "[2]", false}));
  EXPECT_TRUE(fin_db::documents::rename_document(*db, id, "bill.pdf").value());
  EXPECT_TRUE(fin_db::documents::delete_document(*db, id).value());

  // An id that is gone is not an error: the calls succeed and answer false or an empty optional.
  EXPECT_FALSE(fin_db::documents::delete_document(*db, id).value());
  EXPECT_FALSE(fin_db::documents::rename_document(*db, id, "again").value());
  EXPECT_EQ(fin_db::documents::get_document(*db, id).value(), std::nullopt);
  EXPECT_EQ(fin_db::documents::document_text(*db, id).value(), std::nullopt);
  EXPECT_EQ(fin_db::documents::update_document_reading(*db, id, "Bill", 1, "[]", "").value(),
            std::nullopt);
}

TEST_F(DocumentsTest, ReceiptLinks) {
  const auto a = account();
  const auto line1 = put(Line(a).key("k1"));
  const auto line2 = put(Line(a).key("k2"));
  const auto doc = add("r1").id;
  const auto other = add("r2", "", "other").id;

  ASSERT_TRUE(fin_db::documents::link_receipt(*db, doc, line1));
  ASSERT_TRUE(fin_db::documents::link_receipt(*db, doc, line2));  // moves, one link left
  ASSERT_TRUE(fin_db::documents::link_receipt(*db, other, line2));
  // A document has at most one line, but a line may have several documents, so both links to line2
  // stand.
  EXPECT_EQ(fin_db::documents::receipt_links(*db).value(),
            (std::vector<ReceiptLink>{{doc, line2}, {other, line2}}));

  // No line has the id 999, so the store itself refuses the link, and the caller sees an error
  // instead of false.
  auto missing = fin_db::documents::link_receipt(*db, doc, 999);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), DbError::Kind::Sqlite);
  EXPECT_FALSE(fin_db::documents::link_receipt(*db, 999, line1));

  EXPECT_TRUE(fin_db::documents::unlink_receipt(*db, other).value());
  EXPECT_FALSE(fin_db::documents::unlink_receipt(*db, other).value());
  // Deleting a line takes its links along; here that is the link from doc, as the one from other
  // was already removed.
  sql("DELETE FROM txn WHERE dedupe_key = 'k2'");
  EXPECT_EQ(fin_db::documents::receipt_links(*db).value(), std::vector<ReceiptLink>{});
  ASSERT_TRUE(fin_db::documents::link_receipt(*db, doc, line1));
  ASSERT_TRUE(fin_db::documents::delete_document(*db, doc).value());
  EXPECT_EQ(fin_db::documents::receipt_links(*db).value(), std::vector<ReceiptLink>{});
}

}  // namespace
}  // namespace fin_db::testing
