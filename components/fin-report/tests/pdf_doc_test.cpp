/*
 * Reads report documents from JSON and compares each result, or the wording of its refusal, with
 * an expected text. A document and its blocks may come as objects with keys or as arrays by
 * position, and both lead to the same types. Most cases go through one helper that flattens the
 * parsed document into a single string. The last test starts from a JSON value that is already
 * parsed and compares the document itself.
 */
#include "fin_report/pdf_doc.hpp"

#include <gtest/gtest.h>

namespace pdf = fin_report::pdf_report;

namespace {

// The document in a short form for comparing, or the refusal's text.
std::string outcome(std::string_view json) {
  // A refusal comes back as its bare text and a document starts with title=, so one expected
  // string per case covers both results.
  const auto doc = pdf::PdfDoc::parse(json);
  if (!doc) return doc.error();
  std::string out = "title=" + doc->title + " subtitle=" + doc->subtitle;
  for (const auto& block : doc->blocks) {
    out += " |";
    // The lambda is instantiated once per block kind. The if constexpr keeps b.text out of the
    // table's instantiation, which handles columns and rows instead.
    std::visit(
        [&](const auto& b) {
          using T = std::decay_t<decltype(b)>;
          if constexpr (std::is_same_v<T, pdf::Table>) {
            out += "table";
            for (const auto& c : b.columns) out += " " + c;
            for (const auto& row : b.rows) {
              // The slash marks where a row begins, so rows of unequal length stay apart: one cell
              // and then three give / 1 / 2 3 4.
              out += " /";
              for (const auto& c : row) out += " " + c;
            }
          } else {
            // The last arm takes whatever kind is left, so a newly added block kind with a text
            // would be shown as a note here until it gets its own arm.
            out += std::is_same_v<T, pdf::Heading>     ? "heading "
                   : std::is_same_v<T, pdf::Paragraph> ? "paragraph "
                   : std::is_same_v<T, pdf::Big>       ? "big "
                                                       : "note ";
            out += b.text;
          }
        },
        block);
  }
  return out;
}

TEST(PdfDocReading, KeyedAndPositionalForms) {
  // Keys that are not known, at the top or in a block, are ignored, and a missing subtitle is
  // empty. Rows need not match the number of columns. An array document may mix array blocks with
  // object blocks. The \n inside the raw string is a JSON escape, so the parsed text holds a real
  // line feed.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"title":"Cash flow","blocks":[]})", "title=Cash flow subtitle="},
      {R"({"title":"","subtitle":" Jan ","blocks":[]})", "title= subtitle= Jan "},
      {R"({"title":"T","blocks":[{"type":"heading","text":"H"},{"type":"paragraph","text":"P\n"},
          {"type":"big","text":"$1.00"},{"type":"note","text":"n","extra":[1,{}]},
          {"type":"table","columns":["A","B"],"rows":[["1"],["2","3","4"]]}],"other":5})",
       "title=T subtitle= |heading H |paragraph P\n |big $1.00 |note n |table A B / 1 / 2 3 4"},
      {R"({"title":"T","blocks":[{"type":"table","columns":[],"rows":[]}]})",
       "title=T subtitle= |table"},
      {R"(["T","S",[["heading","H"],["table",["A"],[["1"]]],{"type":"note","text":"n"}]])",
       "title=T subtitle=S |heading H |table A / 1 |note n"},
  };
  for (const auto& [json, want] : cases) EXPECT_EQ(outcome(json), want) << json;
}

TEST(PdfDocReading, EachRefusalNamesItsFault) {
  // The expected texts are compared whole, so a change of wording breaks these cases. The subtitle
  // may be left out but may not be null. By position, the length given for a block does not count
  // its tag: ["note"] has length 0 and ["big","a","b"] has length 2. An empty block array has no
  // tag to choose a kind by, so its refusal speaks of the block in general.
  const std::pair<std::string_view, std::string_view> cases[] = {
      // missing keys
      {R"({"blocks":[]})", "missing field `title`"},
      {R"({"title":"T"})", "missing field `blocks`"},
      {R"({"title":"T","blocks":[{"text":"x"}]})", "missing field `type`"},
      {R"({"title":"T","blocks":[{"type":"note"}]})", "missing field `text`"},
      {R"({"title":"T","blocks":[{"type":"table","columns":[]}]})", "missing field `rows`"},
      // keys given twice
      {R"({"title":"T","title":"U","blocks":[]})", "duplicate field `title`"},
      {R"({"title":"T","blocks":[{"type":"note","text":"a","text":"b"}]})",
       "duplicate field `text`"},
      // wrong kinds
      {R"({"title":"T","subtitle":null,"blocks":[]})", "invalid type: null, expected a string"},
      {R"({"title":5,"blocks":[]})", "invalid type: integer `5`, expected a string"},
      {R"({"title":"T","blocks":{}})", "invalid type: map, expected a sequence"},
      {R"({"title":"T","blocks":[7]})",
       "invalid type: integer `7`, expected internally tagged enum Block"},
      {R"({"title":"T","blocks":[{"type":1,"text":"x"}]})",
       "invalid type: integer `1`, expected variant identifier"},
      {R"({"title":"T","blocks":[{"type":"table","columns":["A"],"rows":[[1.5]]}]})",
       "invalid type: floating point `1.5`, expected a string"},
      {R"({"title":"T","blocks":[{"type":"table","columns":"A","rows":[]}]})",
       R"(invalid type: string "A", expected a sequence)"},
      {R"({"title":"T","blocks":[{"type":"heading","text":true}]})",
       "invalid type: boolean `true`, expected a string"},
      {R"("report")", R"(invalid type: string "report", expected struct PdfDoc)"},
      {R"(null)", "invalid type: null, expected struct PdfDoc"},
      // unknown block kinds: the names are lower case
      {R"({"title":"T","blocks":[{"type":"Heading","text":"x"}]})",
       "unknown variant `Heading`, expected one of `heading`, `paragraph`, `big`, `note`, `table`"},
      // positional lengths
      {R"(["T"])", "invalid length 1, expected struct PdfDoc with 3 elements"},
      {R"(["T","S",[],"x"])", "invalid length 4, expected struct PdfDoc with 3 elements"},
      {R"([5])", "invalid type: integer `5`, expected a string"},  // a faulty element comes first
      {R"(["T","S",[[]]])", "invalid length 0, expected internally tagged enum Block"},
      {R"(["T","S",[["note"]]])",
       "invalid length 0, expected struct variant Block::Note with 1 element"},
      {R"(["T","S",[["big","a","b"]]])",
       "invalid length 2, expected struct variant Block::Big with 1 element"},
      {R"(["T","S",[["table",["A"]]]])",
       "invalid length 1, expected struct variant Block::Table with 2 elements"},
      // one faulty block refuses the whole document
      {R"({"title":"T","blocks":[{"type":"note","text":"ok"},{"type":"note","text":null}]})",
       "invalid type: null, expected a string"},
  };
  for (const auto& [json, want] : cases) EXPECT_EQ(outcome(json), want) << json;
}

TEST(PdfDocReading, ValuesAlreadyParsedByTheCommandLayer) {
  // The \t is a JSON escape that the parser turns into a tab, which is why the expected text below
  // holds a real one. The result is dereferenced unchecked, as this literal is valid JSON.
  const auto value = *fin_core::json::parse(R"({"title":" T ","blocks":[["paragraph","a\tb"]]})");
  // Takes the parsed value instead of text and accepts a keyed document with a positional block,
  // as the text reader does.
  const auto doc = pdf::PdfDoc::from_command(value);
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(*doc, (pdf::PdfDoc{" T ", "", {pdf::Paragraph{"a\tb"}}}));  // texts kept unchanged
}

}  // namespace
