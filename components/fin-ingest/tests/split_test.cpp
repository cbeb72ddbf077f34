/*
 * Follows a PDF from its bytes to page texts, from texts to document ranges, and from a range back
 * to a smaller PDF. Ranges count pages from zero and exclude their end, so "0-2 2-3" is a two-page
 * document followed by a one-page one. The grouping rules run on plain strings; the PDF tests
 * share one three-page file built in memory.
 */
#include "fin_ingest/split.hpp"

#include <gtest/gtest.h>

#include "fin_ingest/testing/pdf_objects.hpp"

namespace fin_ingest::split {
namespace {

using testing::text_pdf;
using testing::TextPage;

std::string ranges_of(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& r : split_pages(texts))
    out += (out.empty() ? "" : " ") + std::to_string(r.start) + "-" + std::to_string(r.end);
  return out.empty() ? "none" : out;
}

TEST(SplitPages, GroupsPagesIntoDocuments) {
  // The two bills differ only in their biller, so a split between them can come from nothing else.
  const std::string chase = "Chase Bank\nAmount due 10.00\nDue date 03/01/2026\n";
  const std::string pse = "Puget Sound Energy\nAmount due 10.00\nDue date 03/01/2026\n";
  // The first valid mark on a page decides: "page 12of 3" continues the document although "page 1
  // of 3" follows it. A number past 32 bits is passed over instead, so after 4294967296 the later
  // "page 1 of 5" is used and starts a document. A statement date on the second Chase page splits
  // even when both dates are equal, while a date on the first page alone does not.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "none"},
      {{"anything"}, "0-1"},
      {{"Page 1 of 2", "Page 2 of 2", "Page 1 of 1"}, "0-2 2-3"},
      {{"PAGE 1 OF 2", "x Pg. 2/2", "pg 1 / 2", "page 2 of 2"}, "0-2 2-4"},
      // Marks that don't count: no "of " or "/" after the digits, no digits, an overflow.
      {{"Page 1 of 2", "page 2", "page 1 of3", "page one of 2", "page 1 of"}, "0-5"},
      {{"x", "page 12of 3 page 1 of 3"}, "0-2"},
      {{"x", "page 4294967296 of 5 then page 1 of 5"}, "0-1 1-2"},
      {{"x", "pg 4294967295 / 5"}, "0-2"},
      // A marked continuation wins over a conflicting biller.
      {{chase + "page 1 of 2", pse + "page 2 of 3"}, "0-2"},
      {{chase, pse}, "0-1 1-2"},
      {{"Acme Widgets\nAmount due 1.00\nDue date 03/01/2026", "Other Widgets\nAmount due 2.00"},
       "0-2"},
      {{chase + "Statement date 02/01/2026", chase + "Statement date 02/01/2026"}, "0-1 1-2"},
      {{chase, chase + "Statement date 02/01/2026"}, "0-1 1-2"},
      {{chase + "Statement date 02/01/2026", chase}, "0-2"},
      {{"Account number 1111", "Account number 2222"}, "0-1 1-2"},
      {{"Account number 1111", "no digits here", "Account number 1111"}, "0-3"},
      {{"Statement date 02/01/2026", "Statement date 03/01/2026"}, "0-1 1-2"},
      // The open document keeps what it has and takes what it lacks from later pages.
      {{"first page", "Account number 1111", "Account number 2222"}, "0-2 2-3"},
  };
  for (const auto& [texts, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(ranges_of(texts), want);
  }
}

TEST(SplitPages, BillFactsComeFromTheFirstTwentyFiveLines) {
  std::string late_biller;
  for (int i = 0; i < 25; ++i) late_biller += "line\n";
  late_biller += "Puget Sound Energy";
  EXPECT_EQ(ranges_of({"Chase Bank", late_biller}), "0-2");
  EXPECT_EQ(ranges_of({"Chase Bank", "line\n" + late_biller.substr(5 * 2)}), "0-1 1-2");
}

const std::string kThreePages = text_pdf({
    TextPage{{"First page", "Page 1 of 2"}},
    TextPage{{"Second page", "Page 2 of 2"}},
    TextPage{{"Another letter", "Page 1 of 1"}},
});

TEST(PageTexts, OneTextPerPage) {
  const auto texts = page_texts(kThreePages);
  // Stops the test here on a wrong count, since the lines below index the vector.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find("First page"), std::string::npos);
  EXPECT_NE(texts[1].find("Second page"), std::string::npos);
  EXPECT_NE(texts[2].find("Another letter"), std::string::npos);
  EXPECT_EQ(ranges_of(texts), "0-2 2-3");
  // Unreadable bytes give an empty list, which split_pages in turn answers with no ranges.
  EXPECT_TRUE(page_texts("not a pdf").empty());
  EXPECT_TRUE(page_texts("").empty());
}

TEST(PdfPages, CutsTheSamePagesToTheSameBytes) {
  const auto part = pdf_pages(kThreePages, 1, 3);
  ASSERT_TRUE(part) << part.error();
  const auto texts = page_texts(*part);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("Second page"), std::string::npos);
  EXPECT_NE(texts[1].find("Another letter"), std::string::npos);
  // Searches the output bytes themselves, because page_texts would show only the pages still
  // listed.
  EXPECT_EQ(part->find("First page"), std::string::npos);  // the dropped page's content is gone
  // The same range must give identical bytes on every call, so a timestamp or random id in the
  // output would fail here. The next check shows that the range does matter.
  EXPECT_EQ(*pdf_pages(kThreePages, 1, 3), *part);
  EXPECT_NE(*pdf_pages(kThreePages, 0, 1), *part);

  const auto whole = pdf_pages(kThreePages, 0, 3);
  ASSERT_TRUE(whole);
  EXPECT_EQ(page_texts(*whole).size(), 3u);
}

TEST(PdfPages, RefusesPagesThatAreNotThere) {
  // In order: an empty range, a reversed one, one ending past the last page, and one starting at
  // the page count.
  const std::pair<std::size_t, std::size_t> outside[] = {{1, 1}, {2, 1}, {0, 4}, {3, 4}};
  for (const auto& [start, end] : outside)
    EXPECT_EQ(pdf_pages(kThreePages, start, end).error(), "Those pages aren't in the file.");
  // The range 0 to 1 is well formed, so the failure has to come from the bytes. The message must
  // be specific enough to differ from the general sentence; its wording is left open.
  const auto damaged = pdf_pages("not a pdf at all", 0, 1);
  ASSERT_FALSE(damaged);
  EXPECT_NE(damaged.error(), "That PDF couldn't be read.");
  EXPECT_FALSE(damaged.error().empty());
}

}  // namespace
}  // namespace fin_ingest::split
