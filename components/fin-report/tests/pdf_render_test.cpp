/*
 * Renders small documents to PDF bytes and reads them back in two ways. Through read_pages, the
 * drawing operators are compared with what pdf::layout gives for the same document; through QPDF,
 * the page objects, fonts and document information are checked. The shared input comes from
 * two_page_report, and bytes_of renders it and turns a refusal into a test failure. The last two
 * tests cover repeatable output and the limits past which render returns an error in place of
 * bytes.
 */
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <regex>

#include "fin_report/pdf_report.hpp"
#include "pdf_pages.hpp"

namespace pdf = fin_report::pdf_report;
using fin_report::testing::drawn;
using fin_report::testing::read_pages;
using fin_report::testing::texts;

namespace {

// Seventy rows carry the table over to a second page, and the note after it lands there too. The
// dash, arrow, parentheses and backslash exercise character encoding and the escaping of PDF
// strings.
pdf::PdfDoc two_page_report() {
  pdf::PdfDoc doc{"Cash flow \u2013 2026", "January to March \u2192 all sides", {}};
  doc.blocks.push_back(pdf::Big{"$12,345.67"});
  pdf::Table t{{"Month", "In", "Out"}, {}};
  for (int i = 0; i < 70; ++i) t.rows.push_back({"Month " + std::to_string(i), "$1.00", "($2.00)"});
  doc.blocks.push_back(t);
  doc.blocks.push_back(pdf::Note{"Made on 2026-04-01 (a) \\ b"});
  return doc;
}

std::string bytes_of(const pdf::PdfDoc& doc) {
  auto bytes = pdf::render(doc);
  // ADD_FAILURE records the error and carries on, because an ASSERT macro cannot be used in a
  // function that returns a value; the caller then works on an empty string.
  if (!bytes) ADD_FAILURE() << bytes.error();
  return bytes.value_or("");
}

TEST(PdfRender, PagesReadBackAsLaidOut) {
  const auto doc = two_page_report();
  const auto bytes = bytes_of(doc);
  EXPECT_EQ(bytes.substr(0, 8), "%PDF-1.5");
  const auto laid = pdf::layout(doc);
  const auto back = read_pages(bytes);
  ASSERT_EQ(back.size(), laid->size());
  ASSERT_EQ(back.size(), 2u);
  for (std::size_t k = 0; k < back.size(); ++k) {
    // Asserted, not expected: the loop below uses one index for both lists, so differing lengths
    // must end the test here.
    ASSERT_EQ(back[k].size(), laid->at(k).size());
    for (std::size_t i = 0; i < back[k].size(); ++i) {
      EXPECT_EQ(back[k][i].op, laid->at(k)[i].op);
      for (std::size_t j = 0; j < back[k][i].operands.size(); ++j) {
        EXPECT_EQ(back[k][i].operands[j].text, laid->at(k)[i].operands[j].text);
        // Numbers pass through decimal text in the file, so they are compared within a few float
        // steps and not bit for bit.
        EXPECT_FLOAT_EQ(back[k][i].operands[j].number, laid->at(k)[i].operands[j].number);
      }
    }
  }
  // The table's header repeats at the top of the second page, under nothing else.
  const auto second = drawn(back[1]);
  EXPECT_EQ(second[0].text, "Month");
  EXPECT_EQ(second[0].font, "F2");
  EXPECT_FLOAT_EQ(second[0].y, 725.65f);
  EXPECT_EQ(texts(back[1]).back(), "Page 2 of 2");
  // WinAnsi has no arrow, so U+2192 in the subtitle is drawn as a question mark.
  EXPECT_EQ(texts(back[0])[1], "January to March ? all sides");
  EXPECT_EQ(texts(back[1])[texts(back[1]).size() - 3], "Made on 2026-04-01 (a) \\ b");
}

TEST(PdfRender, ObjectsFontsAndInformation) {
  const auto bytes = bytes_of(two_page_report());
  QPDF pdf;
  // QPDF reads from this buffer without copying it, so bytes must outlive pdf.
  pdf.processMemoryFile("report.pdf", bytes.data(), bytes.size());
  const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  ASSERT_EQ(pages.size(), 2u);
  for (auto page : pages) {
    auto dict = page.getObjectHandle();
    EXPECT_EQ(dict.getKey("/MediaBox").unparse(), "[ 0 0 612 792 ]");
    auto fonts = dict.getKey("/Resources").getKey("/Font");
    const std::pair<const char*, const char*> want[] = {{"/F1", "/Helvetica"},
                                                        {"/F2", "/Helvetica-Bold"}};
    for (const auto& [key, base] : want) {
      auto f = fonts.getKey(key);
      EXPECT_EQ(f.getKey("/Type").getName(), "/Font");
      EXPECT_EQ(f.getKey("/Subtype").getName(), "/Type1");
      EXPECT_EQ(f.getKey("/BaseFont").getName(), base);
      EXPECT_EQ(f.getKey("/Encoding").getName(), "/WinAnsiEncoding");
      EXPECT_FALSE(f.hasKey("/FontDescriptor"));  // nothing embedded
    }
    auto contents = dict.getKey("/Contents");
    EXPECT_EQ(contents.getDict().getKey("/Filter").getName(), "/FlateDecode");
    // Plain decimals only: no exponent, no NaN or infinity.
    const auto data = contents.getStreamData(qpdf_dl_generalized);
    // The pattern takes a backslash together with the character after it, so an escaped
    // parenthesis does not end a string early. Words in the drawn text could otherwise match "nan"
    // or "inf" below.
    const std::string text = std::regex_replace(
        std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()),
        std::regex(R"(\((\\.|[^\\)])*\))"), "()");  // without the strings' texts
    EXPECT_FALSE(
        std::regex_search(text, std::regex(R"(\d[eE][-+]?\d|nan|inf)", std::regex::icase)));
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\n54 \d+(\.\d+)? Td\n)")));
  }
  auto info = pdf.getTrailer().getKey("/Info");
  EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Cash flow \u2013 2026");
  EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), "Marlow");
  EXPECT_EQ(pdf.getRoot().getKey("/Type").getName(), "/Catalog");
}

TEST(PdfRender, SameDocumentSameBytes) {
  const auto a = bytes_of(two_page_report());
  EXPECT_EQ(a, bytes_of(two_page_report()));
  auto other = two_page_report();
  other.title = "Forecast";
  const auto b = bytes_of(other);
  // Takes the tail of the file from the last "/ID" on, where the trailer's identifier stands.
  const auto id = [](const std::string& bytes) { return bytes.substr(bytes.rfind("/ID")); };
  EXPECT_NE(id(a), id(b));
}

TEST(PdfRender, RefusalsWriteNoBytes) {
  struct Case {
    const char* what;
    pdf::PdfDoc doc;
    std::string want;  // "" when rendered
  };
  pdf::Table wide51;
  wide51.columns.assign(51, "Col");
  wide51.rows.assign(3, std::vector<std::string>(51, "1"));
  // A copy of the accepted table with one more heading; its rows still hold 51 cells, so the
  // number of headings alone brings the refusal.
  pdf::Table wide52 = wide51;
  wide52.columns.push_back("Col");
  pdf::Table empty51;
  empty51.columns.assign(51, "");
  empty51.rows.assign(2, {});
  const Case cases[] = {
      {"51 columns", {"Wide", "", {wide51}}, ""},
      {"51 empty columns", {"Wide", "", {empty51}}, ""},
      {"52 columns", {"Wide", "", {wide52}}, "That table has too many columns to save as a PDF."},
      {"2,001 blocks",
       {"Long", "", std::vector<pdf::Block>(2001, pdf::Note{""})},
       "That report is too long to save as a PDF."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = pdf::render(c.doc);
    EXPECT_EQ(r ? std::string() : r.error(), c.want);
    if (r) {
      EXPECT_EQ(read_pages(*r).size(), 1u);
    }
  }
}

}  // namespace
