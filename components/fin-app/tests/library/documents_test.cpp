// The vault, the filing pipeline, the Inbox run and the filing log, on a real store with a fixed
// clock and an in-memory recognition engine.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include <fmt/format.h>
#include <memory>
#include <string>

#include "app_fixture.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/budgets/bills.hpp"
#include "fin_app/library/filing_log.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_app/library/library.hpp"
#include "fin_app/library/receipts.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_app/library/watch.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_db/documents.hpp"
#include "fin_ingest/scan_pdf.hpp"
#include "fin_ingest/testing/memory_ocr.hpp"
#include "fin_ingest/testing/pdf_objects.hpp"
#include "fin_ingest/testing/pictures.hpp"

namespace fin_app {
namespace {

namespace fs = std::filesystem;
using fin_ingest::testing::MemoryOcr;
using fin_ingest::testing::text_pdf;
using fin_ingest::testing::TextPage;
using testing::read_file;
using testing::write_file;

// Filing takes the date in the name and the year folder from the statement date, not the due date:
// this page becomes "2026-02-15 City Power bill.pdf", although 03/01/2026 stands above it.
const std::vector<std::string> kBill = {"City Power", "Amount due 42.50", "Due date 03/01/2026",
                                        "Statement date 02/15/2026"};
// The figures add up (10.00 + 0.80 = 10.80), and the total is what a ledger line has to match:
// 10.80 on 03/10 meets a line of -1080 cents on 2026-03-10.
const std::string kReceiptText = "CORNER DELI\n03/10/2026\nSubtotal 10.00\nTax 0.80\nTotal 10.80";

// A statement with one debit and no institution tag. Both uses pass these same bytes, so the
// second filing is a duplicate even though the file's name differs in case.
constexpr std::string_view kOfx =
    "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>\n"
    "<BANKACCTFROM><ACCTID>000123456789<ACCTTYPE>CHECKING</BANKACCTFROM>\n<BANKTRANLIST>\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260112<TRNAMT>-25.00<NAME>ZZQ HARDWARE\n"
    "</BANKTRANLIST>\n</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";

// A small grey picture with its own bytes.
std::string picture(char shade) {
  // One byte for each of the 16 x 16 pixels, so the string must hold exactly 256. The same shade
  // gives the same JPEG again, which lets a test rebuild a picture later and set its text in the
  // engine by its bytes.
  fin_ingest::testing::Raster r{16, 16, 1, std::string(256, shade)};
  return fin_ingest::testing::encode_jpeg(r, 72);
}

// Wraps pictures into a PDF that has pages but no text of its own, so any text read from it has to
// come from the recognition engine. The engine is keyed by the JPEG's bytes, and a test that sets
// text for a JPEG gets it back for the PDF holding it.
std::string scanned_pdf(const std::vector<std::string>& jpegs) {
  auto pdf = fin_ingest::scan_pdf::jpegs_to_pdf(jpegs);
  // EXPECT and not ASSERT, because a fatal assertion returns void and can't stand in a function
  // that returns a value. The message after << is evaluated only on failure, so error() isn't
  // asked of a good result.
  EXPECT_TRUE(pdf) << pdf.error();
  return pdf ? *pdf : std::string();
}

// Builds an entry for the log tests without filing anything; the fields not set here keep their
// defaults.
inbox::FiledDoc filed(std::string name) {
  inbox::FiledDoc doc;
  // Copied before the move on the next line; the other way round, original would be taken from a
  // moved-from string.
  doc.original = name;
  doc.name = std::move(name);
  return doc;
}

// Comparing the written JSON checks the whole answer at once, with its key order and the nulls of
// the fields that are not set.
std::string json(const inbox::FiledDoc& d) {
  return fin_core::json::write(inbox::to_json(d));
}

class DocumentsTest : public testing::AppTest {
 protected:
  // Inside the fixture's own directory, next to the store. The app has no library set until a test
  // calls use_library().
  fs::path lib() { return dir / "Marlow"; }
  void use_library() { fin_app::library::with_library(*app, lib()); }
  // The app and the test share one engine, so texts set after this call are still found by the
  // app.
  void use_ocr() { app->set_ocr(ocr_); }

  // Files bytes that are expected to be accepted. On a refusal the test is marked failed but goes
  // on with an empty vector, so callers assert the size before they index into it where a refusal
  // would otherwise read past the end.
  std::vector<inbox::FiledDoc> file(std::string_view name, std::string_view bytes) {
    auto filed = inbox::file_documents(*app, name, bytes);
    EXPECT_TRUE(filed) << filed.error().text();
    return filed ? *filed : std::vector<inbox::FiledDoc>{};
  }
  // The counterpart of file() for input that should be refused. An unexpected success comes back
  // as the word "filed", which then shows up in the failed comparison instead of error() being
  // called on a good result.
  std::string refusal(std::string_view name, std::string_view bytes) {
    auto filed = inbox::file_documents(*app, name, bytes);
    return filed ? "filed" : filed.error().text();
  }

  // GoogleTest builds a new fixture object for each test, so the texts set and the count of
  // readings start afresh every time.
  std::shared_ptr<MemoryOcr> ocr_ = std::make_shared<MemoryOcr>();
};

// A plain TEST: these functions work on bytes alone and need neither an app nor a store.
TEST(VaultText, ByWhatTheBytesAre) {
  MemoryOcr engine;
  const auto jpeg = picture('\x40');
  engine.set(jpeg, "read from the picture");
  const auto pdf_text = text_pdf({TextPage{kBill}});
  const auto scanned = scanned_pdf({jpeg});
  // One reading: the bytes, whether an engine is on hand, and the text expected, where an empty
  // string means nothing could be read.
  struct Case {
    std::string bytes;
    bool with_engine;
    std::string want;
  };
  // The pair of scanned rows and the pair of JPEG rows differ only in the engine. The length 9 is
  // spelled out because a string built from the bare literal would end at the zero byte and be the
  // ordinary text "zero". In the last row 0xC3 opens a two-byte letter and 0x28 can't continue it,
  // so the bytes are not UTF-8 and give no text.
  const Case cases[] = {
      {pdf_text, false, "City Power"},
      {scanned, false, ""},
      {scanned, true, "read from the picture"},
      {jpeg, true, "read from the picture"},
      {jpeg, false, ""},
      {"plain words\n", false, "plain words\n"},
      {std::string("zero\0byte", 9), false, ""},
      {"\xC3\x28 not UTF-8", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // A null engine stands for no recognition installed; the reading then gives an empty string
    // and not an error.
    auto got = vault::text_of(c.bytes, c.with_engine ? &engine : nullptr);
    // The PDF's text holds its lines in the extractor's layout; its first line is what counts.
    if (c.bytes == pdf_text && got.find("City Power") != std::string::npos) got = "City Power";
    EXPECT_EQ(got, c.want);
  }
  // Short files are pictures only as the starts of BMP and JPEG.
  for (const auto& [bytes, want] :
       std::vector<std::pair<std::string, bool>>{{"BM", true},
                                                 {"BMx", true},
                                                 {"\xFF\xD8\xFF", true},
                                                 {"GIF", false},
                                                 {"B", false},
                                                 {std::string("\0\0\0\0ftypheic\0\0", 14), true},
                                                 {std::string("\0\0\0\0ftypavif", 12), false}})
    EXPECT_EQ(vault::is_picture(bytes), want) << bytes;
}

TEST(VaultText, ExportNamesAreCleanedAndCapped) {
  // The id goes in front, the leading dots go, and ":", "/" and "?" each become "_", while
  // accented letters stay as they are.
  EXPECT_EQ(vault::export_name(7, "..Bill: Ünï/cøde?.pdf"), "vault-7-Bill_ Ünï_cøde_.pdf");
  // The cap counts the whole name in bytes, prefix included. It takes from the middle: "vault-12-"
  // is 9 bytes and ".pdf" is 4, which leaves 107 for the x's, and the extension survives.
  const auto capped = vault::export_name(12, std::string(200, 'x') + "é.pdf");
  EXPECT_EQ(capped.size(), 120u);
  EXPECT_TRUE(capped.ends_with("xx.pdf"));
  const auto accented = vault::export_name(1, std::string(113, 'a') + "ééééé.pdf");
  // At most 120 and not exactly, since a two-byte letter that doesn't fit whole has to go
  // altogether. That valid_utf8 gives the name back unchanged shows no half letter was left.
  EXPECT_LE(accented.size(), 120u);
  EXPECT_EQ(fin_core::text::valid_utf8(accented), accented);
}

// Added by hand or filed, a document's name is cleaned the same way: in the vault, in the
// filing's answer and log, and as the file written into the library.
TEST_F(DocumentsTest, StoredNamesAreCleanedAsTheLibrarysFileNames) {
  use_library();
  // The name given, the name the vault keeps when the document is added by hand, and the name
  // after filing. The last two differ only where filing has to supply an extension.
  struct Case {
    std::string_view given, stored, filed;
  };
  const Case cases[] = {
      {"a\nb\x1b[31m.pdf", "a b [31m.pdf", "a b [31m.pdf"},
      {"report\u202efdp.exe", "reportfdp.exe", "reportfdp.exe"},
      {"\u2066 invoice\u202efdp.exe\u2069 ", "invoicefdp.exe", "invoicefdp.exe"},
      {"Q1: taxes/2026.pdf", "Q1 taxes 2026.pdf", "Q1 taxes 2026.pdf"},
      {"...", "Document", "Document.pdf"},
      {"Caf\u00e9 receipt.jpg", "Caf\u00e9 receipt.jpg", "Caf\u00e9 receipt.jpg"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.given));
    // The same bytes go in for every case. Adding by hand doesn't turn them down as a duplicate,
    // unlike filing below.
    const auto added = vault::add(*app, c.given, "some text");
    ASSERT_TRUE(added) << added.error().text();
    EXPECT_EQ(added->name, c.stored);

    // The counter makes each note's bytes different. With equal bytes the second case would come
    // back as a duplicate, with no filed_as to check.
    const std::string bytes = fmt::format("a note, the {}th", ++n);
    const auto filed = file(c.given, bytes);
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].original, c.stored);
    EXPECT_EQ(filed[0].name, c.filed);
    ASSERT_TRUE(filed[0].filed_as && filed[0].document_id);
    // The note gives neither a kind nor a date, so it lands under "Other" and "Undated".
    EXPECT_EQ(*filed[0].filed_as, "Other/Undated/" + std::string(c.filed));
    EXPECT_EQ(read_file(lib() / *filed[0].filed_as), bytes);
    EXPECT_EQ(vault::get(*app, *filed[0].document_id)->name, c.filed);
    filing_log::log_filing(*app, "Added", filed, {});
    // Entries are read newest first, so front() is the filing just logged.
    EXPECT_EQ(filing_log::entries(*app)->front().original, c.stored);
  }
  // A file that could not be filed is logged under its name kept the same way.
  const std::vector<inbox::Failure> failed = {{"bill\u202efdp.exe\n", "Could not read it."}};
  filing_log::log_filing(*app, "Inbox", {}, failed);
  EXPECT_EQ(filing_log::entries(*app)->front().original, "billfdp.exe");
  // Nothing else was written into the library.
  std::vector<std::string> files;
  // Six cases were each added by hand and filed, twelve documents in all, yet six files are
  // expected: adding to the vault alone writes nothing into the library.
  for (const auto& e : fs::recursive_directory_iterator(lib()))
    if (e.is_regular_file())
      files.push_back(fin_core::text::valid_utf8(e.path().filename().string()));
  // Directory iteration has no set order. Sorting is by byte value, which puts the capitals before
  // the small letters in the list below.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files,
            (std::vector<std::string>{"Caf\u00e9 receipt.jpg", "Document.pdf", "Q1 taxes 2026.pdf",
                                      "a b [31m.pdf", "invoicefdp.exe", "reportfdp.exe"}));
}

TEST_F(DocumentsTest, HandAddedDocumentsAreCheckedReadAndListed) {
  // The name is checked before the bytes: both are wrong here, and the answer is about the name.
  EXPECT_EQ(vault::add(*app, "   ", "").error().text(), "Give the document a name.");
  EXPECT_EQ(vault::add(*app, "a.txt", "").error().text(), "That file is empty.");
  EXPECT_EQ(vault::add(*app, "a.txt", std::string(vault::kMaxFileBytes + 1, 'a')).error().text(),
            "That file is over 25 MB.");
  // Exactly the limit is accepted; one byte more was refused just above. The refused files took no
  // id, so this one is 1 and the receipt below is 2.
  ASSERT_TRUE(vault::add(*app, "big.txt", std::string(vault::kMaxFileBytes, 'a')));
  // A given kind stays; the reading's year and fields are kept beside it.
  auto receipt =
      vault::add_as(*app, " deli.txt ", "Amount due 12.00\nDue date 03/01/2026", "Receipt");
  ASSERT_TRUE(receipt);
  // The text reads like a bill, but the kind passed in wins. The name is trimmed, the amount is
  // held in cents (12.00 is 1200), and the due date yields neither a year nor a field. The size is
  // 17 bytes for the first line with its break plus 19 for the second.
  EXPECT_EQ(fin_core::json::write(vault::to_json(*receipt)),
            R"({"id":2,"name":"deli.txt","kind":"Receipt","year":null,"added":"2026-03-15",)"
            R"("size":36,"fields":[{"label":"Amount due","cents":1200}],"hasText":true})");
  // A PDF without text and no engine: stored with no text, as a Document.
  auto blank = vault::add(*app, "scan.pdf", scanned_pdf({picture('\x10')}));
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->kind, "Document");
  EXPECT_FALSE(blank->has_text);

  // Joins the names with ";" after each, so one comparison checks which rows matched, how many
  // there are and their order, newest first.
  const auto names = [&](std::string_view query) {
    std::string out;
    const auto rows = vault::list(*app, query);
    for (const auto& r : *rows) out += r.name + ";";
    return out;
  };
  EXPECT_EQ(names(""), "scan.pdf;deli.txt;big.txt;");
  // The query is trimmed and also matches the kind: "receipt" stands neither in this document's
  // name nor in its text.
  EXPECT_EQ(names(" receipt "), "deli.txt;");
  EXPECT_EQ(names(" %rece_ipt "), "deli.txt;");  // "%" and "_" are dropped, never wildcards
  // With the "%" dropped the query is empty, and an empty query lists everything.
  EXPECT_EQ(names("%"), "scan.pdf;deli.txt;big.txt;");
  // Found through what was read from the document, without regard to case.
  EXPECT_EQ(names("AMOUNT DUE"), "deli.txt;");

  EXPECT_EQ(vault::get(*app, 99).error().text(), "That document isn't in the vault.");
  EXPECT_EQ(vault::remove(*app, 99).error().text(), "That document isn't in the vault.");
  EXPECT_EQ(vault::get(*app, receipt->id)->name, "deli.txt");
  ASSERT_TRUE(vault::remove(*app, receipt->id));
  EXPECT_EQ(names(""), "scan.pdf;big.txt;");

  // Reading again once an engine is installed fills in the scan; a still-blank reading is not
  // counted.
  EXPECT_EQ(*vault::read_again(*app), 0u);
  // Installed only now, so that the scan above was stored blank and there is something for
  // read_again to fill in.
  use_ocr();
  // The same shade gives the same JPEG bytes as the picture inside scan.pdf, which is how the
  // engine finds this text. A reading that fills in text also settles the kind anew: Document
  // becomes Receipt.
  ocr_->set(picture('\x10'), "Subtotal 4.00\nTotal 4.20");
  EXPECT_EQ(*vault::read_again(*app), 1u);
  EXPECT_EQ(vault::list(*app, "scan")->front().kind, "Receipt");
  // The scan has its text now, so a further pass has nothing to add and counts nothing.
  EXPECT_EQ(*vault::read_again(*app), 0u);
}

TEST_F(DocumentsTest, AStoredFieldsTextThatDoesNotReadShowsNoFields) {
  // Four ways to be unreadable: no JSON at all, an entry without its cents, an object where a list
  // is expected, and cents that are not a whole number. Each gives an empty list and not an error.
  for (const auto* text : {"not json", R"([{"label":"x"}])", R"({"label":"x","cents":1})",
                           R"([{"label":"x","cents":1.5}])"})
    EXPECT_TRUE(vault::fields_of(text).empty()) << text;
  // Key order doesn't matter, and a key that isn't known is passed over.
  EXPECT_EQ(vault::fields_of(R"([{"cents":5,"label":"Total","other":1}])"),
            (std::vector<vault::DocField>{{"Total", 5}}));
}

TEST_F(DocumentsTest, ABillIsFiledUnderBillsAndTheSameBytesAgainAreADuplicate) {
  use_library();
  const auto pdf = text_pdf({TextPage{kBill}});
  // The spaces around the name are gone from the answer's original.
  const auto first = file("  power.pdf ", pdf);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(json(first[0]),
            R"({"original":"power.pdf","name":"2026-02-15 City Power bill.pdf","kind":"Bill",)"
            R"("filedAs":"Bills/City Power/2026/2026-02-15 City Power bill.pdf","documentId":1,)"
            R"("imported":null,"duplicate":false,"note":null,"pages":null})");
  EXPECT_EQ(read_file(lib() / *first[0].filed_as), pdf);
  // A duplicate is told by its bytes, not its name. The answer points to the document already
  // stored (id 1) and leaves the kind empty and filedAs null, since nothing was read or filed this
  // time.
  const auto again = file("power again.pdf", pdf);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(json(again[0]),
            R"({"original":"power again.pdf","name":"power again.pdf","kind":"","filedAs":null,)"
            R"("documentId":1,"imported":null,"duplicate":true,"note":null,"pages":null})");
  EXPECT_EQ(vault::list(*app, "")->size(), 1u);
}

TEST_F(DocumentsTest, RefusalsAndStatementFiles) {
  use_library();
  EXPECT_EQ(refusal("a.pdf", ""), "That file is empty.");
  EXPECT_EQ(refusal("a.txt", std::string(vault::kMaxFileBytes + 1, 'a')),
            "That file is over 25 MB.");
  // The page it points to is the one with an account picker.
  EXPECT_EQ(refusal("a.csv", "Date,Description,Amount\n2026-01-05,X,-4.50\n"),
            "A CSV file doesn't say which account it's from. Add it on the Import page, where you "
            "pick the account, or set an account for CSV files on a watched folder.");
  // The extension counts in capitals too.
  const auto ofx = file("jan.OFX", kOfx);
  ASSERT_EQ(ofx.size(), 1u);
  EXPECT_EQ(ofx[0].kind, "Bank statement");
  ASSERT_TRUE(ofx[0].imported);
  EXPECT_EQ(ofx[0].imported->added, 1u);
  ASSERT_TRUE(ofx[0].filed_as);
  // The name is the last part of the path in the library: rfind finds the last "/", and + 1 steps
  // past it.
  EXPECT_EQ(ofx[0].name, ofx[0].filed_as->substr(ofx[0].filed_as->rfind('/') + 1));
  EXPECT_TRUE(file("jan.ofx", kOfx)[0].duplicate);
  // Without a library folder documents are still stored.
  fin_app::library::with_library(*app, std::nullopt);
  // With no library the document goes into the vault alone: it has an id but no filed_as.
  const auto unfiled = file("note.txt", "just a note");
  EXPECT_EQ(unfiled[0].kind, "Document");
  EXPECT_FALSE(unfiled[0].filed_as);
  EXPECT_TRUE(unfiled[0].document_id);
}

TEST_F(DocumentsTest, APdfOfThreeBillsComesBackAsThreeParts) {
  use_library();
  // Each page names its own biller and calls itself page 1 of 1, so each stands as a complete
  // document within the one PDF.
  const auto bill = [](std::string name, std::string due) {
    return TextPage{{std::move(name), "Amount due " + due, "Due date 03/01/2026", "Page 1 of 1"}};
  };
  const auto filed =
      file("stack.pdf", text_pdf({bill("City Power", "10.00"), bill("Puget Sound Energy", "20.00"),
                                  bill("Comcast", "30.00")}));
  // Fatal, because the loop below indexes three entries.
  ASSERT_EQ(filed.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // Parts and pages count from 1: the entry at index 1 is "stack part 2.pdf" and "page 2 of 3".
    EXPECT_EQ(filed[i].original, "stack part " + std::to_string(i + 1) + ".pdf");
    EXPECT_EQ(filed[i].pages, "page " + std::to_string(i + 1) + " of 3");
    EXPECT_EQ(filed[i].kind, "Bill");
  }
  EXPECT_EQ(vault::list(*app, "")->size(), 3u);
}

TEST_F(DocumentsTest, AScannedReceiptIsRecognisedFiledAndLinkedToItsLine) {
  use_library();
  use_ocr();
  const auto card = account("Visa", "credit");
  // this-> is needed because the variable's own name is already in scope in its initialiser and
  // hides the fixture's line(). The amount is the receipt's total as money spent: 10.80 is -1080
  // cents.
  const auto line = this->line(card, "2026-03-10", -1080, "CORNER DELI");
  // Same card, day and payee, one cent off. A link made by day and payee alone could land here, so
  // this line shows that the amount has to agree exactly.
  this->line(card, "2026-03-10", -1081, "CORNER DELI");
  const auto jpeg = picture('\x55');
  ocr_->set(jpeg, kReceiptText);
  // The picture arrives inside a PDF, while the engine was given the text for the bare JPEG.
  const auto filed = file("IMG_0001.pdf", scanned_pdf({jpeg}));
  ASSERT_EQ(filed.size(), 1u);
  EXPECT_EQ(filed[0].kind, "Receipt");
  // The receipt's own date and merchant make the name; nothing of "IMG_0001" is left, and the
  // merchant's capitals are evened out.
  EXPECT_EQ(filed[0].filed_as, "Receipts/2026/2026-03-10 Corner Deli receipt.pdf");
  const auto links = fin_db::documents::receipt_links(db());
  ASSERT_EQ(links->size(), 1u);
  EXPECT_EQ(links->front().txn_id, line);
  // One filing call reads each picture once, though the pages are read twice.
  EXPECT_EQ(ocr_->readings.load(), 1);
}

TEST_F(DocumentsTest, OnlyFinancialWatchedFilesLeaveOtherDocumentsAlone) {
  // The answer has two layers: the outer one says the call succeeded, the inner one whether
  // anything was filed. Leaving a letter alone is a success that holds nothing, and the vault
  // stays empty.
  auto none = inbox::file_watched_document(*app, "letter.txt", "Dear friend", true);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_TRUE(vault::list(*app, "")->empty());
  // The same name and bytes with the last argument turned off are filed.
  auto some = inbox::file_watched_document(*app, "letter.txt", "Dear friend", false);
  ASSERT_TRUE(some && *some);
  EXPECT_EQ((*some)->size(), 1u);
}

// The digits first, then the institution, each only when one account alone has it; else a new
// name. Neither the lines the books hold nor the statement's own account name picks an account.
TEST_F(DocumentsTest, StatementAccountsAreFoundOrNamed) {
  // The names are chosen to collide: two share a bank, two others share their last four digits.
  // The expected results depend on these overlaps.
  account("First Bank Checking 1234");
  account("First Bank Savings 9876", "savings");
  account("Other Card");
  account("Joint 1111");
  account("Spare 1111");
  struct Case {
    std::string institution;
    std::optional<std::string> last4;
    std::string label;
    std::string want;
  };
  // Digits found on one account settle it even without a bank. "First Bank" alone fits two
  // accounts, and 1111 alone fits two, so both lead to a new name; "Spare" with 1111 leaves just
  // one. Digits that no account has (5555) lead to a new name although the bank is known.
  // "Scanned" takes the bank's place when none was read.
  const Case cases[] = {
      {"", "1234", "Checking", "First Bank Checking 1234"},
      {"first bank", "9876", "Savings", "First Bank Savings 9876"},
      {"OTHER", std::nullopt, "Credit card", "Other Card"},
      {"First Bank", std::nullopt, "Checking", "First Bank Checking"},  // two accounts name it
      {"", std::nullopt, "Checking", "Scanned Checking"},
      {"First Bank", "5555", "Credit card", "First Bank Credit card 5555"},
      {"", "1111", "Checking", "Scanned Checking 1111"},  // two accounts end so
      {"Spare", "1111", "Checking", "Spare 1111"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // The view points into c.last4, which outlives the call. It is made only when there are
    // digits, since reading an empty optional is undefined.
    EXPECT_EQ(inbox::statement_account(
                  *app, c.institution,
                  c.last4 ? std::optional<std::string_view>(*c.last4) : std::nullopt, c.label),
              c.want);
  }
}

// A statement headed by its bank, whose payees name an insurer and a savings transfer, goes to
// an account named from its head: the bank, the kind its own account name says and the last four
// digits. Once that account is there, the next month's statement goes to it by its digits,
// though another account holds that month's lines.
TEST_F(DocumentsTest, AStatementGoesToTheAccountItsDigitsAndBankName) {
  use_library();
  // The running balances work out: 2,000.00 - 142.10 = 1,857.90, then - 500.00 = 1,357.90, then +
  // 1,000.00 = 2,357.90. A minus after the amount marks money going out. The month is part of the
  // text, so two months differ in their bytes and the second is not a duplicate.
  const auto statement = [](std::string_view month, std::string_view last) {
    return text_pdf({TextPage{
        {"First Bank", "Account: Joint Checking XXXXXX4321",
         fmt::format("Statement period {}/01/2026 to {}/{}/2026", month, month, last),
         "Beginning balance 2,000.00", fmt::format("{}/03 GEICO AUTO PAY 142.10- 1,857.90", month),
         fmt::format("{}/04 Transfer to savings 500.00- 1,357.90", month),
         fmt::format("{}/20 Payroll deposit 1,000.00 2,357.90", month),
         "Ending balance 2,357.90"}}});
  };
  // The books have no account yet, so this filing has to make one.
  const auto nov = file("nov.pdf", statement("11", "30"));
  ASSERT_EQ(nov.size(), 1u);
  ASSERT_TRUE(nov[0].imported) << nov[0].note.value_or("");
  EXPECT_EQ(nov[0].imported->account, "First Bank Checking 4321");
  EXPECT_EQ(nov[0].imported->added, 3u);
  ASSERT_TRUE(nov[0].filed_as);
  EXPECT_TRUE(nov[0].filed_as->starts_with("Statements/First Bank Checking 4321"))
      << *nov[0].filed_as;
  auto accounts = fin_app::accounts::list(*app);
  ASSERT_EQ(accounts->size(), 1u);
  // The kind comes from "Joint Checking" in the statement's head, not from the savings transfer
  // among its lines.
  EXPECT_EQ(accounts->front().kind, "checking");

  // The account holds December's lines by day and amount and shares words with the statement's own
  // account name, so it is the tempting wrong match.
  const auto joint = account("Joint Checking");
  line(joint, "2026-12-03", -14210, "GEICO AUTO");
  line(joint, "2026-12-04", -50000, "TRANSFER TO SAVINGS");
  line(joint, "2026-12-20", 100000, "PAYROLL");
  const auto dec = file("dec.pdf", statement("12", "31"));
  ASSERT_EQ(dec.size(), 1u);
  ASSERT_TRUE(dec[0].imported) << dec[0].note.value_or("");
  EXPECT_EQ(dec[0].imported->account, "First Bank Checking 4321");
  // All three are added: equal lines in another account don't make them duplicates. The two
  // accounts counted next are the statement's and the joint one, so no third was made.
  EXPECT_EQ(dec[0].imported->added, 3u);
  EXPECT_EQ(fin_app::accounts::list(*app)->size(), 2u);
}

// A statement goes to the account its head names, whatever its transactions' lines say of other
// accounts (a transfer's "account:" and number, a payment's "Account -" and the amount after
// it), into new books or books holding its account, under the person's name for its bank.
TEST_F(DocumentsTest, AStatementIsFiledByItsHeadNeverByItsTransactionsLines) {
  // One statement and the books it meets; an empty held or names leaves that part out.
  struct Case {
    std::string_view head;  // "Savings 4321": "Savings Account Statement", "Account number: ..."
    std::string_view line;
    std::string_view held;   // a savings account the books hold, or none
    std::string_view names;  // the person's names for billers
    std::string_view want;
  };
  // The line says "account:" and has four digits of its own, 1111, which must not displace the
  // 4321 in the head.
  constexpr std::string_view kTransfer =
      "10/06/2026 Transfer from account: Everyday Checking XXXX1111 100.00";
  constexpr std::string_view kToAccount =
      "10/06/2026 Online transfer to account: XXXXXX9876 -100.00";
  constexpr std::string_view kPayment = "10/06/2026 Online Payment Account - 55512345 -100.00";
  // In the first row an account already held takes the statement by its digits. In the third the
  // person's name for the bank, stored under the bank's name in small letters, replaces "First
  // Bank" in the new account's name.
  const Case cases[] = {
      {"Savings 4321", kTransfer, "Joint 4321", "", "Joint 4321"},
      {"Savings 4321", kTransfer, "", "", "First Bank Savings 4321"},
      {"Savings 4321", kTransfer, "", R"({"first bank":"Harbor Bank"})",
       "Harbor Bank Savings 4321"},
      {"Checking 1234", kToAccount, "", "", "First Bank Checking 1234"},
      {"Checking 1234", kPayment, "", "", "First Bank Checking 1234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // New books for each statement.
    app.reset();
    // SQLite keeps its write-ahead log and shared memory beside the database. All three go, and
    // only after the app is reset and the store closed; a log left behind would not belong to the
    // new database.
    for (const char* part : {"", "-wal", "-shm"})
      fs::remove(dir / (std::string("marlow.db") + part));
    fs::remove_all(lib());
    open();
    // Set again because the library setting went with the old store.
    use_library();
    if (!c.held.empty()) account(c.held, "savings");
    if (!c.names.empty()) set(bills::kBillerNamesSetting, c.names);
    // Splits the head at its space: "Savings 4321" gives "Savings" for the title line and "4321"
    // for the account number.
    const auto space = c.head.find(' ');
    const auto got = file(
        "statement.pdf",
        text_pdf(
            {TextPage{{"First Bank", fmt::format("{} Account Statement", c.head.substr(0, space)),
                       fmt::format("Account number: XXXXXX{}", c.head.substr(space + 1)),
                       "Statement period 10/01/2026 to 10/31/2026", "Beginning balance 1,000.00",
                       std::string(c.line), "Ending balance 1,100.00"}}}));
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(got[0].imported) << got[0].note.value_or("");
    EXPECT_EQ(got[0].imported->account, c.want);
    ASSERT_TRUE(got[0].filed_as);
    // The closing "/" makes the check cover the folder's whole name, so a longer name that merely
    // starts the same doesn't pass.
    EXPECT_TRUE(got[0].filed_as->starts_with("Statements/" + std::string(c.want) + "/"))
        << *got[0].filed_as;
  }
}

class InboxTest : public DocumentsTest {
 protected:
  // The base goes first, since use_library() needs the app it sets up. The Inbox folder is made
  // here so that the tests can drop files at once.
  void SetUp() override {
    DocumentsTest::SetUp();
    use_library();
    fs::create_directories(inbox());
  }
  // Shares its name with the inbox namespace. That works because a name before "::" is looked up
  // among namespaces and types only, so inbox::InboxReport still compiles inside this class.
  fs::path inbox() { return lib() / "Inbox"; }
  // A file `seconds` old by its modification time.
  void drop(const std::string& name, std::string_view bytes, int seconds = 60) {
    write_file(inbox() / name, std::string(bytes));
    const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(seconds);
    // Comes after the write, which would otherwise set the time back to now. The default of 60
    // seconds is well past the settle time of 5 that run() uses.
    fs::last_write_time(inbox() / name, when);
  }
  // Runs the Inbox and unwraps both layers of the answer. A refused run or one without a library
  // fails the test and gives an empty report, so the tests that expect those call the inbox
  // functions directly.
  inbox::InboxReport run(std::uint64_t settle = 5) {
    auto r = inbox::scan_inbox_settled(*app, settle);
    EXPECT_TRUE(r && *r);
    return r && *r ? **r : inbox::InboxReport{};
  }
};

// A new bank's OFX file whose line has the day and amount of a line entered by hand goes into
// the account its own tags name, made by that name, whichever way it comes in: the hand-entered
// line is left as it was.
TEST_F(InboxTest, AnOfxFileGoesIntoTheAccountItsTagsNameWhicheverWayItComes) {
  // The arguments don't fill the text in their own order: type goes into the first gap, the
  // account type, and posted into the second, the date.
  const auto acme = [](std::string_view posted, std::string_view type) {
    return fmt::format(
        "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><SIGNONMSGSRSV1><SONRS><FI><ORG>Acme</FI></SONRS>"
        "</SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><STMTRS>\n<BANKACCTFROM><ACCTID>000123456789"
        "<ACCTTYPE>{}</BANKACCTFROM>\n<BANKTRANLIST>\n<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>{}"
        "<TRNAMT>-25.00<NAME>Hardware Store\n</BANKTRANLIST>\n</STMTRS></STMTTRNRS>"
        "</BANKMSGSRSV1></OFX>\n",
        type, posted);
  };
  const auto everyday = account("Everyday");
  const fs::path downloads = dir / "Downloads";
  fs::create_directories(downloads);
  ASSERT_TRUE(watch::add_watched_folder(*app, downloads.string(), watch::WatchMode::Copy, true));
  // One way for a file to come in: the name for the trace, the day its line falls on, and a
  // function that delivers the bytes and returns what was filed.
  struct Way {
    std::string name;
    std::string day;
    std::function<std::vector<inbox::FiledDoc>(const std::string&)> file;
  };
  // Each way has a day of its own, so the three files differ in their bytes and none is a
  // duplicate of the one before.
  const Way ways[] = {
      {"Documents page", "2026-01-12",
       [&](const std::string& bytes) { return file("jan.ofx", bytes); }},
      {"Inbox", "2026-02-12",
       [&](const std::string& bytes) {
         drop("feb.ofx", bytes);
         return run(0).filed;
       }},
      {"watched folder", "2026-03-12",
       [&](const std::string& bytes) {
         write_file(downloads / "mar.qfx", bytes);
         // A settle time of 0 is needed because the file was written a moment ago. The two stars
         // unwrap the result and then the optional folder inside it.
         return watch::scan_one_watched(*app, **watch::watched_folder(*app), 0).filed;
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // Same day and same 25.00 as the file's line, but in another account and under another payee:
    // whatever took the two for one would show up below.
    const auto by_hand = line(everyday, way.day, -2500, "Corner Cafe");
    std::string posted = way.day;
    // Turns the day into the file's form: "2026-01-12" becomes "20260112".
    std::erase(posted, '-');
    const auto filed = way.file(acme(posted, "CHECKING"));
    ASSERT_EQ(filed.size(), 1u);
    ASSERT_TRUE(filed[0].imported);
    // The institution's tag and the last four digits of 000123456789 make the name.
    EXPECT_EQ(filed[0].imported->account, "Acme 6789");
    EXPECT_EQ(filed[0].imported->added, 1u);
    EXPECT_EQ(filed[0].imported->skipped_duplicates, 0u);
    const auto rows = *fin_app::transactions::all_transactions(*app, testing::day(way.day),
                                                               testing::day(way.day));
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows)
      EXPECT_EQ(row.payee, row.id == by_hand ? "Corner Cafe" : "Hardware Store") << row.account;
    // The order of the two rows isn't relied on: whichever is not in Everyday has to be in the new
    // account.
    EXPECT_EQ(rows[0].account == "Everyday" ? rows[1].account : rows[0].account, "Acme 6789");
  }
  const auto accounts = *fin_app::accounts::list(*app);
  // Three files, yet one account beside Everyday: the first made it and the later two found it by
  // its name.
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[1].name, "Acme 6789");
}

// An account of the books that ends in the same digits is not the OFX file's account.
TEST_F(DocumentsTest, AnOfxFileIsNotTakenForAnAccountEndingInItsDigits) {
  // The same last four digits and the same kind as the file's account, so only the name tells them
  // apart.
  const auto joint = account("Joint 6789", "savings");
  const std::string savings =
      "OFXHEADER:100\n<OFX><ORG>Acme\n<ACCTID>000123456789\n<ACCTTYPE>SAVINGS\n"
      "<STMTTRN><DTPOSTED>20260110<TRNAMT>-5.00<NAME>ZZQ FEE\n</OFX>\n";
  const auto filed = file("acme.ofx", savings);
  ASSERT_EQ(filed.size(), 1u);
  ASSERT_TRUE(filed[0].imported);
  EXPECT_EQ(filed[0].imported->account, "Acme 6789");
  const auto accounts = *fin_app::accounts::list(*app);
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[1].name, "Acme 6789");
  EXPECT_EQ(accounts[1].kind, "savings");
  // The file's single line, -5.00, is all the new account holds, and the joint account's balance
  // stays at 0.
  EXPECT_EQ(accounts[1].balance_cents, -500);
  EXPECT_EQ(accounts[0].id, joint);
  EXPECT_EQ(accounts[0].balance_cents, 0);
}

TEST_F(InboxTest, SettledCandidatesAreFiledAndFailuresSetAside) {
  drop("young.txt", "young", 4);
  // run() settles at 5 seconds, so this pair stands on either side of the limit: 5 is old enough,
  // 4 still waits.
  drop("settled.txt", "settled", 5);
  drop(".hidden.txt", "hidden");
  drop("~lock.txt", "temp");
  drop("report.docx", "word");
  drop("empty.txt", "");
  // A file of the same name was set aside earlier. The new failure must not replace it, so it is
  // moved in as "empty (2).txt".
  fs::create_directories(inbox() / "Couldn't file");
  write_file(inbox() / "Couldn't file" / "empty.txt", "an earlier one");
  const auto report = run();
  ASSERT_EQ(report.filed.size(), 1u);
  EXPECT_EQ(report.filed[0].original, "settled.txt");
  EXPECT_EQ(report.failed, (std::vector<inbox::Failure>{{"empty.txt", "That file is empty."}}));
  EXPECT_FALSE(report.more);
  // Only the young file counts as waiting. The hidden one, the "~" one and the .docx are left in
  // place without being reported at all.
  EXPECT_EQ(report.waiting, std::vector<std::string>{"young.txt"});
  EXPECT_FALSE(fs::exists(inbox() / "settled.txt"));
  for (const auto* left : {"young.txt", ".hidden.txt", "~lock.txt", "report.docx"})
    EXPECT_TRUE(fs::exists(inbox() / left)) << left;
  EXPECT_EQ(read_file(inbox() / "Couldn't file" / "empty.txt"), "an earlier one");
  EXPECT_TRUE(fs::exists(inbox() / "Couldn't file" / "empty (2).txt"));
  // With no settle time the young file goes at once.
  EXPECT_EQ(run(0).filed.size(), 1u);
  // The run is in the log as "Inbox", documents first, then failures.
  const auto log = *filing_log::entries(*app);
  // Two documents and one failure over two runs. Index 0 is the young file from the second run;
  // below it the first run's failure stands above its document, because it was logged after it and
  // the newest comes first.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].error, "That file is empty.");
  EXPECT_EQ(log[2].original, "settled.txt");
  EXPECT_EQ(log[2].source, "Inbox");
}

TEST_F(InboxTest, TwentyFilesARunInNameOrder) {
  // The zero padding makes name order the same as number order; without it "doc 10" would sort
  // before "doc 2". The texts differ, so no file is a duplicate.
  for (int i = 0; i < 25; ++i) drop(fmt::format("doc {:02}.txt", i), fmt::format("document {}", i));
  const auto first = run();
  EXPECT_EQ(first.filed.size(), 20u);
  EXPECT_TRUE(first.more);
  // Twenty files from 00 end at 19, and the five left over go in the next run.
  EXPECT_EQ(first.filed.back().original, "doc 19.txt");
  const auto second = run();
  EXPECT_EQ(second.filed.size(), 5u);
  EXPECT_FALSE(second.more);
}

TEST_F(InboxTest, LinksAreNamedSetAsideAndTheirTargetsNeverRead) {
  testing::TempDir outside;
  write_file(outside.path() / "secret.txt", "Amount due 99.00\nDue date 03/01/2026");
  fs::create_directories(outside.path() / "folder");
  write_file(outside.path() / "folder" / "inner.txt", "inner");
  // Both links end in .txt, even the one to a folder, so their names alone would make them
  // candidates.
  fs::create_symlink(outside.path() / "secret.txt", inbox() / "secret.txt");
  fs::create_directory_symlink(outside.path() / "folder", inbox() / "folder.txt");
  const auto report = run(0);
  EXPECT_TRUE(report.filed.empty());
  // Failures come in name order: folder.txt is first although its link was made second.
  const std::string link(inbox::kLinkFile);
  EXPECT_EQ(report.failed,
            (std::vector<inbox::Failure>{{"folder.txt", link}, {"secret.txt", link}}));
  // Set aside as themselves, so the next run does not name them again.
  EXPECT_TRUE(fs::is_symlink(inbox() / "Couldn't file" / "secret.txt"));
  EXPECT_TRUE(fs::is_symlink(inbox() / "Couldn't file" / "folder.txt"));
  EXPECT_TRUE(run(0).failed.empty());
  // Moving a link must leave what it leads to as it was, both the file and the folder's contents.
  EXPECT_EQ(read_file(outside.path() / "secret.txt"), "Amount due 99.00\nDue date 03/01/2026");
  EXPECT_TRUE(fs::exists(outside.path() / "folder" / "inner.txt"));
  EXPECT_TRUE(vault::list(*app, "")->empty());
}

// The library, its Inbox and "Couldn't file" are opened with no link followed at any step: the
// files of a folder a link leads to are neither filed nor moved.
TEST_F(InboxTest, NoLinkIsFollowedToTheLibraryOrItsFolders) {
  testing::TempDir outside;
  testing::three_bills(outside.path() / "o", "txt");
  // Kept under another name and not deleted, because the second part puts it back.
  fs::rename(inbox(), dir / "Inbox before");
  fs::create_directory_symlink(outside.path() / "o", inbox());
  // Called directly, since run() would fail the test on a refusal, and a refusal is what is
  // expected here.
  auto linked = inbox::scan_inbox_settled(*app, 0);
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().text(), inbox::kInboxLink);
  EXPECT_EQ(testing::files_in(outside.path() / "o"), 3u);

  // "Couldn't file" as a link: the file that failed stays in the Inbox, and says why.
  fs::remove(inbox());
  // The line above removed just the link: fs::remove doesn't follow one, so the folder it led to
  // keeps its files.
  fs::rename(dir / "Inbox before", inbox());
  fs::create_directories(outside.path() / "aside");
  fs::create_directory_symlink(outside.path() / "aside", inbox() / "Couldn't file");
  drop("empty.txt", "");
  // Both reasons are joined in one message: why the file failed, and why it could not be set
  // aside.
  EXPECT_EQ(run(0).failed,
            (std::vector<inbox::Failure>{
                {"empty.txt", "That file is empty. " + std::string(inbox::kAsideLink)}}));
  EXPECT_TRUE(fs::exists(inbox() / "empty.txt"));
  EXPECT_TRUE(fs::is_empty(outside.path() / "aside"));

  // The library's parent swapped for a link to a tree with a library of the same name.
  const fs::path chosen = dir / "p" / "Marlow";
  // The order matters: the folder is real when it is chosen as the library, and only then is its
  // parent renamed and replaced by a link. The path reads the same afterwards but leads into the
  // other tree.
  fs::create_directories(chosen / "Inbox");
  fin_app::library::with_library(*app, chosen);
  fs::rename(dir / "p", dir / "p before");
  testing::three_bills(outside.path() / "tree" / "Marlow" / "Inbox", "txt");
  fs::create_directory_symlink(outside.path() / "tree", dir / "p");
  linked = inbox::scan_inbox_settled(*app, 0);
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().text(), library::kLibraryLink);
  EXPECT_EQ(testing::files_in(outside.path() / "tree" / "Marlow" / "Inbox"), 3u);
  // Nor is a document filed by hand copied there.
  const auto by_hand =
      inbox::file_documents(*app, "bill.txt", "Amount due 20.00\nDue date 03/01/2026");
  ASSERT_FALSE(by_hand);
  // The two steps are apart: the vault has already taken the document when the copy into the
  // library is refused, so the message says both, and the vault lists one document at the end.
  EXPECT_EQ(by_hand.error().text(),
            "It's in the vault, but filing it in the Marlow folder failed: " +
                std::string(library::kLibraryLink));
  EXPECT_EQ(testing::files_in(outside.path() / "tree" / "Marlow"), 0u);
  EXPECT_EQ(vault::list(*app, "")->size(), 1u);
}

TEST_F(InboxTest, FilesPastTheLimitAreRefusedAndNoLibraryMeansNoRun) {
  drop("huge.txt", std::string(vault::kMaxFileBytes + 1, 'a'));
  EXPECT_EQ(run(0).failed, (std::vector<inbox::Failure>{{"huge.txt", "That file is over 25 MB."}}));
  fin_app::library::with_library(*app, std::nullopt);
  // Having no library isn't an error: the call succeeds and holds no report.
  auto none = inbox::scan_inbox(*app);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST_F(DocumentsTest, TheFilingLogKeepsTheNewestHundred) {
  auto doc = filed("a.pdf");
  doc.kind = "Bill";
  // 99 entries and the three below make 102, which is over the limit, so the two oldest are
  // dropped.
  std::vector<inbox::FiledDoc> many(99, doc);
  filing_log::log_filing(*app, "Added", many, {});
  filing_log::log_filing(*app, "Added", {}, {});
  const std::vector<inbox::FiledDoc> three = {filed("x.pdf"), filed("y.pdf"), filed("z.pdf")};
  filing_log::log_filing(*app, "Scanner", three, {});
  auto log = *filing_log::entries(*app);
  ASSERT_EQ(log.size(), 100u);
  // Within one call the last document given counts as the newest.
  EXPECT_EQ(log[0].original, "z.pdf");
  EXPECT_EQ(log[0].at, "2026-03-15 12:00");

  // The entry's name is the last part of filed_as, "jan.csv", while original keeps the name the
  // file came with.
  ImportReport report;
  report.account = "Acme";
  report.added = 3;
  report.filed_as = "Statements/Acme/2026/jan.csv";
  filing_log::log_import(*app, "Added", "download.csv", report);
  EXPECT_EQ(
      fin_core::json::write(filing_log::to_json(filing_log::entries(*app)->front())),
      R"({"at":"2026-03-15 12:00","source":"Added","original":"download.csv","name":"jan.csv",)"
      R"("kind":"Bank statement","filedAs":"Statements/Acme/2026/jan.csv","account":"Acme",)"
      R"("added":3,"already":0,"duplicate":false,"note":null,"error":null})");

  ASSERT_TRUE(filing_log::clear(*app));
  // Clearing leaves an empty string in the setting, and that reads as a log with no entries.
  EXPECT_EQ(setting("filing_log"), "");
  EXPECT_TRUE(filing_log::entries(*app)->empty());

  // Missing optional keys take their defaults; an entry without "at" empties the whole log.
  set("filing_log", R"([{"at":"t","source":"s","original":"o"}])");
  ASSERT_EQ(filing_log::entries(*app)->size(), 1u);
  const auto one = filing_log::entries(*app)->front();
  EXPECT_EQ(
      fin_core::json::write(filing_log::to_json(one)),
      R"({"at":"t","source":"s","original":"o","name":"","kind":"","filedAs":null,"account":null,)"
      R"("added":0,"already":0,"duplicate":false,"note":null,"error":null})");
  set("filing_log", R"([{"at":"t","source":"s","original":"o"},{"source":"s","original":"o"}])");
  // The first entry is complete, but the second one lacks "at", and the list is read as a whole or
  // not at all.
  EXPECT_TRUE(filing_log::entries(*app)->empty());
}

TEST_F(DocumentsTest, ALogTheStoreCannotReadIsNotWrittenOver) {
  set("filing_log", R"([{"at":"t","source":"s","original":"kept"}])");
  // From here the store fails to read the log. If that failure were taken for an empty log, the
  // next write would leave new.pdf alone in it and the earlier entry would be lost.
  fail_reading("filing_log");
  filing_log::log_filing(*app, "Added", std::vector<inbox::FiledDoc>{filed("new.pdf")}, {});
  // Makes the setting readable again, so the check sees what is really stored.
  read_settings_again();
  EXPECT_EQ(setting("filing_log"), R"([{"at":"t","source":"s","original":"kept"}])");
}

}  // namespace
}  // namespace fin_app
