// Scanned and photographed pages filed into the library, what cannot be filed kept in the
// Inbox's "Couldn't file", and the remembered scanner choice; on a real store with a fixed clock
// and an in-memory recognition engine.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/library/filing_log.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_app/library/library.hpp"
#include "fin_app/library/scanning.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_ingest/testing/memory_ocr.hpp"
#include "fin_ingest/testing/pdf_objects.hpp"
#include "fin_ingest/testing/pictures.hpp"

namespace fin_app {
namespace {

namespace fs = std::filesystem;
using fin_ingest::testing::TextPage;
using testing::read_file;

// A small grey picture; each shade gives other bytes.
std::string picture(char shade) {
  fin_ingest::testing::Raster r{16, 16, 1, std::string(256, shade)};
  return fin_ingest::testing::encode_jpeg(r, 72);
}

std::string text_pdf(std::string line) {
  return fin_ingest::testing::text_pdf({TextPage{{std::move(line)}}});
}

std::vector<std::string> names_of(const std::vector<inbox::FiledDoc>& filed) {
  std::vector<std::string> out;
  for (const auto& doc : filed) out.push_back(doc.original);
  return out;
}

class ScanningTest : public testing::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    library::with_library(*app, dir / "Marlow");
    app->set_ocr(ocr_);
  }
  fs::path aside() { return dir / "Marlow" / "Inbox" / "Couldn't file"; }
  std::vector<std::string> kept() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(aside(), ec))
      out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The log, oldest first, as "source|original|error".
  std::vector<std::string> log() {
    std::vector<std::string> out;
    const auto entries = filing_log::entries(*app);
    for (const auto& e : *entries)
      out.insert(out.begin(), e.source + "|" + e.original + "|" + e.error.value_or(""));
    return out;
  }

  std::shared_ptr<fin_ingest::testing::MemoryOcr> ocr_ =
      std::make_shared<fin_ingest::testing::MemoryOcr>();
};

TEST_F(ScanningTest, PicturesAreBoundIntoOneFileAndPdfPagesFiledAfterIt) {
  struct Case {
    std::vector<std::string> pages;
    std::string stamp;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{picture(1), picture(2), picture(3)}, "2026-03-01 14:05", {"Scan 2026-03-01 1405.pdf"}},
      {{picture(4)}, ":/?!", {"Scan.pdf"}},
      {{picture(5)}, "abcdefghij klmnopqrstuvwxyz", {"Scan abcdefghij klmnopqrs.pdf"}},
      {{text_pdf("first letter"), text_pdf("second letter")}, "X", {"Scan X.pdf", "Scan X 2.pdf"}},
      // A PDF page before a picture still comes after the pictures' file.
      {{text_pdf("third letter"), picture(6)}, "Y", {"Scan Y.pdf", "Scan Y 2.pdf"}},
  };
  std::size_t logged = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    auto filed = scanning::file_scan(*app, c.pages, c.stamp, "Camera");
    ASSERT_TRUE(filed) << filed.error().text();
    EXPECT_EQ(names_of(*filed), c.names);
    logged += c.names.size();
  }
  // The pictures' file holds its pages in order as one document.
  const auto docs = vault::list(*app, "");
  EXPECT_EQ(docs->size(), logged);
  const auto entries = log();
  ASSERT_EQ(entries.size(), logged);
  EXPECT_EQ(entries.front(), "Camera|Scan 2026-03-01 1405.pdf|");
  EXPECT_TRUE(kept().empty());
}

TEST_F(ScanningTest, AStackOfStatementsComesBackInItsParts) {
  std::vector<std::string> pages;
  for (const auto& [name, due] : std::vector<std::pair<std::string, std::string>>{
           {"City Power", "10.00"}, {"Puget Sound Energy", "20.00"}, {"Comcast", "30.00"}}) {
    pages.push_back(picture(static_cast<char>(0x20 + pages.size())));
    ocr_->set(pages.back(), name + "\nAmount due " + due + "\nDue date 03/01/2026\nPage 1 of 1");
  }
  auto filed = scanning::file_scan(*app, pages, "stack", "Scanner");
  ASSERT_TRUE(filed) << filed.error().text();
  EXPECT_EQ(names_of(*filed),
            (std::vector<std::string>{"Scan stack part 1.pdf", "Scan stack part 2.pdf",
                                      "Scan stack part 3.pdf"}));
  EXPECT_EQ((*filed)[1].kind, "Bill");
  EXPECT_EQ((*filed)[2].pages, "page 3 of 3");
}

TEST_F(ScanningTest, RefusedPagesAreKeptWithTheirReason) {
  // Nothing to keep: no entry either.
  EXPECT_EQ(testing::outcome(scanning::file_scan(*app, {}, "x", "Camera"),
                             [](const auto&) { return "filed"; }),
            "Take at least one page.");
  EXPECT_TRUE(log().empty());

  // Pictures that cannot be bound are kept as they came, the PDF page after them too.
  const std::vector<std::string> unbound = {picture(7), "not a picture", text_pdf("a letter")};
  EXPECT_EQ(testing::outcome(scanning::file_scan(*app, unbound, "Z", "Scanner"),
                             [](const auto&) { return "filed"; }),
            "Page 2 isn't a JPEG picture.");
  EXPECT_EQ(kept(),
            (std::vector<std::string>{"Scan Z 2.pdf", "Scan Z page 1.jpg", "Scan Z page 2.jpg"}));
  EXPECT_EQ(read_file(aside() / "Scan Z page 2.jpg"), "not a picture");
  EXPECT_EQ(log(),
            (std::vector<std::string>{"Scanner|Scan Z page 1.jpg|Page 2 isn't a JPEG picture.",
                                      "Scanner|Scan Z page 2.jpg|Page 2 isn't a JPEG picture.",
                                      "Scanner|Scan Z 2.pdf|Page 2 isn't a JPEG picture."}));
  EXPECT_TRUE(vault::list(*app, "")->empty());
}

TEST_F(ScanningTest, AFileTooLargeToFileStaysAsideAndWhatWasFiledStays) {
  fs::create_directories(aside());
  testing::write_file(aside() / "Scan W 2.pdf", "an earlier one");
  const std::string big = "%PDF" + std::string(vault::kMaxFileBytes, ' ');
  const std::vector<std::string> pages = {picture(8), big, text_pdf("never reached")};
  EXPECT_EQ(testing::outcome(scanning::file_scan(*app, pages, "W", "Scanner"),
                             [](const auto&) { return "filed"; }),
            "That file is over 25 MB.");
  // The pictures' file is filed; the large page and the one after it wait aside, a taken name
  // numbered, never written over.
  EXPECT_EQ(vault::list(*app, "")->size(), 1u);
  EXPECT_EQ(kept(), (std::vector<std::string>{"Scan W 2 (2).pdf", "Scan W 2.pdf", "Scan W 3.pdf"}));
  EXPECT_EQ(read_file(aside() / "Scan W 2.pdf"), "an earlier one");
  EXPECT_EQ(fs::file_size(aside() / "Scan W 2 (2).pdf"), big.size());
  EXPECT_EQ(log(), (std::vector<std::string>{"Scanner|Scan W.pdf|",
                                             "Scanner|Scan W 2 (2).pdf|That file is over 25 MB.",
                                             "Scanner|Scan W 3.pdf|That file is over 25 MB."}));

  // Without a library folder nothing can be kept; the log still says what was lost.
  library::with_library(*app, std::nullopt);
  EXPECT_FALSE(scanning::file_scan(*app, std::vector<std::string>{big}, "V", "Camera"));
  EXPECT_EQ(log().back(), "Camera|Scan V.pdf|That file is over 25 MB.");
}

// Pages set aside reach "Couldn't file" as the Inbox's own scan reaches it, with no link followed
// at any step: a link on the way keeps them out of the folder it leads to and says why, in the
// Inbox's words.
TEST_F(ScanningTest, PagesAreNeverSetAsideThroughALink) {
  testing::TempDir outside;
  fs::create_directories(outside.path() / "aside");
  const auto library = dir / "Marlow";
  const auto inbox = library / "Inbox";
  fs::create_directories(inbox);
  struct Case {
    const char* what;
    std::function<void()> link;
    std::string why;
  };
  const Case cases[] = {
      {"\"Couldn't file\" a link",
       [&] { fs::create_directory_symlink(outside.path() / "aside", aside()); },
       std::string(inbox::kAsideFolderLink)},
      {"the Inbox a link",
       [&] {
         fs::rename(inbox, dir / "Inbox before");
         fs::create_directory_symlink(outside.path(), inbox);
       },
       std::string(inbox::kInboxLink)},
      {"the Marlow folder's place a link",
       [&] {
         fs::rename(library, dir / "Marlow before");
         fs::create_directory_symlink(outside.path(), library);
       },
       std::string(library::kLibraryLink)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.link();
    EXPECT_EQ(testing::outcome(scanning::file_scan(*app, std::vector<std::string>{"not a picture"},
                                                   "L", "Scanner"),
                               [](const auto&) { return "filed"; }),
              "Page 1 isn't a JPEG picture.");
    EXPECT_EQ(log().back(),
              "Scanner|Scan L page 1.jpg|Page 1 isn't a JPEG picture. (not kept: " + c.why + ")");
    // Nothing made or written where a link leads: the folder there holds what it held.
    std::vector<std::string> there;
    for (const auto& e : fs::recursive_directory_iterator(outside.path()))
      there.push_back(e.path().lexically_relative(outside.path()).string());
    EXPECT_EQ(there, std::vector<std::string>{"aside"});
  }
}

TEST_F(ScanningTest, TheScannerChoiceIsAnyJsonStoredUnchanged) {
  EXPECT_EQ(scanning::scanner_choice(*app), std::nullopt);
  EXPECT_EQ(testing::outcome(scanning::set_scanner_choice(*app, "{\"scanner\":")).substr(0, 11),
            "parse error");
  EXPECT_EQ(scanning::scanner_choice(*app), std::nullopt);
  for (const std::string text : {"{}", " [1, 2 ] ", "\"text\""}) {
    EXPECT_EQ(testing::outcome(scanning::set_scanner_choice(*app, text)), "ok");
    EXPECT_EQ(scanning::scanner_choice(*app), text);
  }
  // Written from the scan's records, keys sorted at every level.
  const fin_scanner::Scanner scanner{
      "escl:http://10.0.0.5/eSCL", "Office", "Network", true, false, true};
  const fin_scanner::ScanOptions options{fin_scanner::Source::Feeder, true, false, 150};
  EXPECT_EQ(scanning::choice_text(scanner, options),
            R"({"options":{"color":false,"dpi":150,"duplex":true,"source":"feeder"},)"
            R"("scanner":{"connection":"Network","duplex":false,"feeder":true,"glass":true,)"
            R"("id":"escl:http://10.0.0.5/eSCL","name":"Office"}})");
}

}  // namespace
}  // namespace fin_app
