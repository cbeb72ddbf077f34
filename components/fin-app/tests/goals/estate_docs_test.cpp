// The estate documents checklist: its check, the cleaning before a save, and its setting, on a
// real store.
#include <gtest/gtest.h>

#include <string>

#include "books_fixture.hpp"
#include "fin_app/goals/estate_docs.hpp"
#include "fin_core/json_rows.hpp"

namespace fin_app::testing {
namespace {

namespace ed = fin_app::estate_docs;

// Trailing arguments default to empty, so a case names just the fields it is about. The note has
// no parameter here and stays empty.
ed::EstateDoc doc(std::string kind, std::string person = "", std::string status = "",
                  std::string reviewed = "") {
  ed::EstateDoc d;
  d.kind = std::move(kind);
  d.person = std::move(person);
  d.status = std::move(status);
  d.reviewed = std::move(reviewed);
  return d;
}

// An accepted checklist comes back from check as an empty optional. Turning that into "ok" lets
// passing and refused cases share one string comparison.
std::string checked(const ed::EstateDocs& docs) {
  return ed::check(docs).value_or("ok");
}

TEST(EstateDocsCheck, Cases) {
  const std::string long_note(2001, 'x');
  std::string two_byte_note;
  // Each é is two bytes in UTF-8, so this note is 1000 characters in 2000 bytes and stays within
  // the limit by either count.
  for (int i = 0; i < 1000; ++i) two_byte_note += "\u00e9";
  struct Case {
    ed::EstateDoc doc;
    std::string want;
  };
  auto with_note = [](std::string note) {
    ed::EstateDoc d = doc("Will");
    d.note = std::move(note);
    return d;
  };
  // The check takes text as it stands: "Have" and " have" are refused because a status must match
  // exactly, and the message quotes it with its case and spaces. An empty status or review date is
  // allowed. "2021-5" fails on its form and "2021-13" on its month, while a full day such as
  // 2021-05-17 passes.
  const Case cases[] = {
      {doc("Will", "Ann", "have", "2021-05"), "ok"},
      {doc("Will", "", "", "2021-05-17"), "ok"},
      {doc("   "), "Each document needs a kind."},
      {doc("Will", "", "Have"), "\"Have\" is not a status Marlow knows."},
      {doc("Will", "", " have"), "\" have\" is not a status Marlow knows."},
      {doc("Will", "", "na"), "ok"},
      {doc("Will", "", "", "2021-5"),
       "\"2021-5\" is not a date. Use a year and month, such as 2021-05."},
      {doc("Will", "", "", "2021-13"),
       "\"2021-13\" is not a date. Use a year and month, such as 2021-05."},
      {with_note(std::string(2000, 'x')), "ok"},
      {with_note(long_note), "Keep each note under 2000 characters."},
      {with_note(two_byte_note), "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(checked(ed::EstateDocs{{c.doc}, {}}), c.want);
  }
  ed::EstateDocs many;
  // One over the limit of 300. The entries are blank, so nothing but their number can be what is
  // refused.
  many.wills.resize(301);
  EXPECT_EQ(checked(many), "Keep at most 300 entries.");
  // Back to one entry before the long answer goes in, as the count would otherwise still be
  // refused.
  many.wills.resize(1);
  many.wills[0].wishes = long_note;
  EXPECT_EQ(checked(many), "Keep each answer under 2000 characters.");
}

TEST(EstateDocsJson, ReadsBothFormsAndRefusesNull) {
  // Gives the rewritten JSON on success and the message on failure, so both outcomes compare as
  // text.
  auto read = [](std::string_view text) {
    auto v = ed::from_json(fin_core::json::Json::parse(text));
    return v ? fin_core::json::rows::to_text(*v) : v.error();
  };
  // A document may also be an array of values in field order. A short array fills from the front,
  // here kind and person, and the other fields become empty strings. A missing "wills" becomes an
  // empty list.
  EXPECT_EQ(
      read(R"({"docs":[["Will","Ann"]]})"),
      R"({"docs":[{"kind":"Will","person":"Ann","status":"","reviewed":"","kept":"","contact":"","note":""}],"wills":[]})");
  // Forty characters end inside the key after "person". That is enough to show that the unknown
  // key "x" is no error and that "docs" is filled in, without spelling out the remaining keys.
  EXPECT_EQ(read(R"({"wills":[{"person":"Ann","x":1}]})").substr(0, 40),
            R"({"docs":[],"wills":[{"person":"Ann","exe)");
  // A missing key takes its default, but an explicit null is refused, for a list and for a text
  // field alike.
  EXPECT_EQ(read(R"({"docs":null})"), "invalid type: null, expected a sequence");
  EXPECT_EQ(read(R"({"docs":[{"kind":null}]})"), "invalid type: null, expected a string");
  // The outer array form has room for two elements, the documents and the wills, so a third is an
  // error even when empty.
  EXPECT_EQ(read(R"([[],[],[]])"), "invalid length 3, expected fewer elements in array");
}

using EstateDocsTest = AppTest;

TEST_F(EstateDocsTest, SaveCleansChecksAndStores) {
  // With nothing stored yet, the read answers two empty lists and no error.
  EXPECT_EQ(fin_core::json::rows::to_text(*ed::estate_documents(*app)),
            R"({"docs":[],"wills":[]})");
  ed::EstateDocs docs;
  // Trimming turns " Will " into "Will", which makes the first and third entries the same document
  // of Ann's. The first is dropped and the third keeps its own place, so "Trust" moves up to index
  // 0.
  docs.docs = {doc(" Will ", "Ann", "have"), doc("Trust", "Bob", "", " 2021-05 "),
               doc("Will", "Ann", "update")};
  ed::WillPlan first;
  first.person = "Ann";
  first.executor = "Cy";
  ed::WillPlan second;
  second.person = " Ann ";
  second.executor = "Di";
  // The people "Ann" and " Ann " count as the same, so the second plan replaces the first. The
  // blank plan stays, which is why two remain. The kept person is not trimmed, unlike a document's
  // kind.
  docs.wills = {first, second, ed::WillPlan{}};
  auto saved = ed::save_estate_documents(*app, docs);
  ASSERT_TRUE(saved) << saved.error().text();
  ASSERT_EQ(saved->docs.size(), 2u);
  EXPECT_EQ(saved->docs[0].kind, "Trust");
  EXPECT_EQ(saved->docs[0].reviewed, "2021-05");
  EXPECT_EQ(saved->docs[1].status, "update");  // the later of the two wills of Ann
  ASSERT_EQ(saved->wills.size(), 2u);
  EXPECT_EQ(saved->wills[0].person, " Ann ");
  EXPECT_EQ(saved->wills[0].executor, "Di");
  // The caller gets exactly what was written, after cleaning, so a page can show the result of a
  // save without reading it again.
  EXPECT_EQ(setting(ed::kSetting), fin_core::json::rows::to_text(*saved));
  EXPECT_EQ(*ed::estate_documents(*app), *saved);

  // A refusal keeps what was stored.
  const std::string kept = setting(ed::kSetting);
  // One bad status refuses the whole save, although the other entries were accepted just before.
  docs.docs.push_back(doc("Deed", "", "Have"));
  EXPECT_EQ(books_test::error_of(ed::save_estate_documents(*app, docs)),
            "\"Have\" is not a status Marlow knows.");
  EXPECT_EQ(setting(ed::kSetting), kept);

  // Repeats go before the count.
  ed::EstateDocs full;
  // 299 kinds and two repeats make 301 entries, over the limit of 300. Dropping the repeats leaves
  // 299, so the save passes; counting first would refuse it.
  for (int i = 0; i < 299; ++i) full.docs.push_back(doc("Kind " + std::to_string(i)));
  full.docs.push_back(doc("Kind 0"));
  full.docs.push_back(doc("Kind 1"));
  EXPECT_TRUE(ed::save_estate_documents(*app, full));
}

TEST_F(EstateDocsTest, StoredTextIsReadAsItIs) {
  set(ed::kSetting, R"({"docs":[{"kind":"Will"}]})");
  // Reading does not need the full form that a save writes: the absent "wills" key gives an empty
  // list.
  auto read = ed::estate_documents(*app);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->wills.empty());
  EXPECT_EQ(read->docs.at(0).kind, "Will");
  set(ed::kSetting, R"({"docs":5})");
  // Stored text is parsed from its characters, so the message adds a position, which the messages
  // for already parsed JSON lack. Column 9 is the 5 itself.
  EXPECT_EQ(books_test::error_of(ed::estate_documents(*app)),
            "invalid type: integer `5`, expected a sequence at line 1 column 9");
  // A read that fails leaves the stored text alone, so nothing is lost by looking at it.
  EXPECT_EQ(setting(ed::kSetting), R"({"docs":5})");
}

}  // namespace
}  // namespace fin_app::testing
