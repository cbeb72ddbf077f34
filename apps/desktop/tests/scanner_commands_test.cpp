// The scanner commands through the dispatcher: network scans against a fake eSCL scanner on
// 127.0.0.1, filing and remembering, the camera's pages, a scanner that is gone, the listing with
// nothing to find, and the desktop's scanning application started from a desktop entry.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "commands_fixture.hpp"
#include "fin_app/library/filing_log.hpp"
#include "fin_app/library/library.hpp"
#include "fin_ingest/testing/pictures.hpp"
#include "fin_scanner/testing/fake_escl.hpp"
#include "scanners.hpp"

namespace marlow_desktop_lib {
namespace {

namespace fs = std::filesystem;
using fin_core::json::Json;
using fin_scanner::testing::FakeEscl;
using fin_scanner::testing::status_document;
using testing::TempFolder;
using testing::write_file;

// A small grey JPEG; each shade gives other bytes.
std::string picture(int shade) {
  // The string must hold one byte for each pixel: 16 × 16 in one channel is 256. A change to
  // either side has to change that length as well.
  fin_ingest::testing::Raster r{16, 16, 1, std::string(256, static_cast<char>(shade))};
  return fin_ingest::testing::encode_jpeg(r, 150);
}

std::string byte_list(std::string_view bytes) {
  // The list is the JSON form of the bytes: "%PDF" becomes [37,80,68,70]. Reading each one as
  // unsigned char makes it print as a number from 0 to 255; a plain char would print as a
  // character. The size is 1 while only the bracket is there, so the first number gets no comma
  // before it.
  std::string out = "[";
  for (const unsigned char c : bytes) out += fmt::format("{}{}", out.size() > 1 ? "," : "", c);
  return out + "]";
}

// SANE without back ends, and a system bus that is not there, so that nothing is found. Set once
// for the process, before its first listing.
void nothing_to_find() {
  // Static, because the environment keeps pointing into this folder after the test that first made
  // it has ended.
  static const TempFolder folder;
  // The initializer of a static runs on the first call and is skipped on later ones, so each test
  // can call this function at no cost.
  static const bool set = [] {
    write_file(folder.path() / "dll.conf", "");
    ::setenv("SANE_CONFIG_DIR", folder.path().c_str(), 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS",
             ("unix:path=" + (folder.path() / "no-bus").string()).c_str(), 1);
    return true;
  }();
  (void)set;
}

// This text is put into the request through a "{}" of the format string, so its own braces stay
// single. Those written in a format string itself, as in scanner(), have to be doubled.
constexpr std::string_view kOptions =
    R"({"dpi":300,"source":"feeder","color":true,"duplex":false})";
const std::string kJammed = "The feeder jammed. Clear it, then scan the rest.";
const std::string kGone = "That scanner isn't available any more. Pick it again from the list.";

// Each test gets its own books, library folder and fake scanner, so a choice or log entry left by
// one test is not there in the next.
class ScannerCommandsTest : public testing::CommandsTest {
 protected:
  ScannerCommandsTest() {
    // This comes before any command, since the environment has to be in place when the process
    // first looks for scanners.
    nothing_to_find();
    books->with([&](fin_app::App& app) { fin_app::library::with_library(app, library()); });
  }
  fs::path library() { return folder.path() / "Marlow"; }

  // The id goes into the JSON as it is, without escaping, so it must hold no quote or backslash.
  std::string scanner(std::string_view id) {
    return fmt::format(
        R"({{"name":"Office","id":"{}","connection":"Network","feeder":true,"duplex":false,"glass":true}})",
        id);
  }
  // The answer is the command's JSON when the scan was filed, or "! " and the message when it
  // failed. Callers that expect a result parse it; those that expect a failure compare the whole
  // text.
  std::string scan(std::string_view id, std::string_view stamp = "2026-03-15 09:30") {
    return answer("scan_with_scanner", fmt::format(R"({{"scanner":{},"options":{},"stamp":"{}"}})",
                                                   scanner(id), kOptions, stamp));
  }
  // The log, oldest first, as "source|original|error".
  std::vector<std::string> log() {
    std::vector<std::string> out;
    // The command lists the newest entry first; putting each one in at the front turns that round.
    // A null error becomes empty text, so the line of a file that was filed ends in "|".
    for (const auto& e : value("filing_log"))
      out.insert(out.begin(), e["source"].get<std::string>() + "|" +
                                  e["original"].get<std::string>() + "|" +
                                  (e["error"].is_null() ? "" : e["error"].get<std::string>()));
    return out;
  }

  FakeEscl fake_;
};

TEST_F(ScannerCommandsTest, ANetworkScanIsFiledLoggedAndRemembered) {
  // Nothing is remembered before the first scan, so the choice read further down can only come
  // from this one.
  EXPECT_EQ(answer("scanner_choice"), "null");
  // Two pages but one file: the pictures of a feeder scan end up together in a single PDF. Its
  // name takes the stamp without the colon, "09:30" becoming "0930", and running out of pages
  // counts as a normal end, with "stopped" null.
  fake_.script_pages({{200, picture(10)}, {200, picture(20)}});  // then 404: the feeder is empty
  const auto result = *fin_core::json::parse(scan("escl:" + fake_.base()));
  EXPECT_EQ(result["pages"], 2);
  EXPECT_TRUE(result["stopped"].is_null());
  ASSERT_EQ(result["filed"].size(), 1u);
  EXPECT_EQ(result["filed"][0]["original"], "Scan 2026-03-15 0930.pdf");
  EXPECT_EQ(result["filed"][0]["kind"], "Document");
  EXPECT_TRUE(result["filed"][0]["filedAs"].is_string());
  EXPECT_EQ(log(), std::vector<std::string>{"Scanner|Scan 2026-03-15 0930.pdf|"});
  // The choice as sent, its keys sorted at every level whatever order the page used.
  EXPECT_EQ(
      value("scanner_choice"),
      fmt::format(R"({{"options":{{"color":true,"dpi":300,"duplex":false,"source":"feeder"}},)"
                  R"("scanner":{{"connection":"Network","duplex":false,"feeder":true,)"
                  R"("glass":true,"id":"escl:{}","name":"Office"}}}})",
                  fake_.base()));

  // A jam after three pages files those three and says why it stopped.
  fake_.set_status(status_document("Idle", "ScannerAdfJam"));
  // The fourth request fails, and the status set above supplies the reason. With three pages
  // already in hand the command still succeeds and puts the message in "stopped", instead of
  // answering "! ".
  fake_.script_pages({{200, picture(30)}, {200, picture(40)}, {200, picture(50)}, {500, ""}});
  const auto jammed = *fin_core::json::parse(scan("escl:" + fake_.base(), "jam"));
  EXPECT_EQ(jammed["pages"], 3);
  EXPECT_EQ(jammed["stopped"], kJammed);
  ASSERT_EQ(jammed["filed"].size(), 1u);
  EXPECT_EQ(jammed["filed"][0]["original"], "Scan jam.pdf");
}

TEST_F(ScannerCommandsTest, FailedScansAndFailedFilingLeaveTheChoiceAsItWas) {
  std::string unreachable;
  {
    // This fake ends with the block, so its address was real but has no scanner behind it when the
    // loop below tries it.
    FakeEscl closed;
    unreachable = "escl:" + closed.base();
  }
  // The second id has the address of the working fake and differs from a good one only in the case
  // of its prefix, which shows that the prefix must match exactly. An unknown prefix is answered
  // as a scanner that is gone, while a good prefix with nobody behind it gets the network message.
  const std::pair<std::string, std::string> failures[] = {
      {"usb:1", kGone},
      {"ESCL:" + fake_.base(), kGone},
      {unreachable,
       "The scanner didn't answer. Check it's on and on the same network, then try again."},
  };
  for (const auto& [id, text] : failures) EXPECT_EQ(scan(id), "! " + text) << id;
  // A scan that brought no page leaves no log entry; the one below, which brought a page that
  // can't be filed, does.
  EXPECT_TRUE(log().empty());

  // Pages the scanner sent that are no pictures cannot be filed; they wait in the Inbox's
  // "Couldn't file", and the log says why.
  fake_.script_pages({{200, "not a picture"}});
  EXPECT_EQ(scan("escl:" + fake_.base(), "odd"), "! Page 1 isn't a JPEG picture.");
  EXPECT_TRUE(fs::exists(library() / "Inbox" / "Couldn't file" / "Scan odd page 1.jpg"));
  EXPECT_EQ(log(),
            std::vector<std::string>{"Scanner|Scan odd page 1.jpg|Page 1 isn't a JPEG picture."});
  // Reaching the scanner is not enough to be remembered: the last scan got its page, but filing
  // failed, so the choice is still empty.
  EXPECT_EQ(answer("scanner_choice"), "null");
}

TEST_F(ScannerCommandsTest, CameraPagesArePicturesFirstThenEachPdf) {
  // The request carries bare bytes with no type beside them, so what is a PDF has to be told from
  // the bytes. The five pages sent make three files: one for the three pictures together and one
  // for each PDF, numbered from the second on.
  const std::string pdf_a = "%PDF-1.4 first";
  const std::string pdf_b = "%PDF-1.4 second";
  const auto pages = fmt::format("[{},{},{},{},{}]", byte_list(pdf_a), byte_list(picture(1)),
                                 byte_list(picture(2)), byte_list(pdf_b), byte_list(picture(3)));
  const auto filed = value("file_scan", fmt::format(R"({{"pages":{},"stamp":"X"}})", pages));
  ASSERT_EQ(filed.size(), 3u);
  EXPECT_EQ(filed[0]["original"], "Scan X.pdf");
  EXPECT_EQ(filed[1]["original"], "Scan X 2.pdf");
  EXPECT_EQ(filed[2]["original"], "Scan X 3.pdf");
  EXPECT_EQ(log(), (std::vector<std::string>{"Camera|Scan X.pdf|", "Camera|Scan X 2.pdf|",
                                             "Camera|Scan X 3.pdf|"}));

  // None of the stamp's characters may stand in a file name, so nothing is left of it and the name
  // is "Scan.pdf", without a trailing space.
  const auto only =
      value("file_scan", fmt::format(R"({{"pages":[{}],"stamp":"#:!"}})", byte_list(picture(4))));
  EXPECT_EQ(only[0]["original"], "Scan.pdf");
  EXPECT_EQ(answer("file_scan", R"({"pages":[],"stamp":"x"})"), "! Take at least one page.");
  std::string many = "[";
  // 201 pages is one over the limit. The list is left open here; its closing bracket is in the
  // format string below.
  for (int i = 0; i < 201; ++i) many += (i ? "," : "") + byte_list(picture(5));
  EXPECT_EQ(answer("file_scan", fmt::format(R"({{"pages":{}],"stamp":"x"}})", many)),
            "! A scan can have at most 200 pages.");
}

TEST_F(ScannerCommandsTest, WithNothingToFindTheListIsEmpty) {
  // The fixture's fake scanner exists here too but isn't listed: the scans above reach it only
  // through the address in the id.
  EXPECT_EQ(answer("list_scanners"), "[]");
}

// These tests change environment variables, which belong to the whole process, so the old values
// are saved first and put back at the end.
class ScannerAppTest : public ::testing::Test {
 protected:
  ScannerAppTest() {
    for (const char* name : {"PATH", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
      const char* was = std::getenv(name);
      // The value is copied, since a later setenv may make the pointer from getenv invalid. An
      // unset variable is kept as nullopt, apart from one that is set but empty.
      saved_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
    }
    ::setenv("XDG_DATA_HOME", (folder_.path() / "home-data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", ("relative:" + (folder_.path() / "data").string()).c_str(), 1);
    ::setenv("MARLOW_TEST_MARKER", marker().c_str(), 1);
  }
  ~ScannerAppTest() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    ::unsetenv("MARLOW_TEST_MARKER");
  }
  fs::path marker() { return folder_.path() / "started"; }
  void install(std::string_view entry, std::string_view text) {
    fs::create_directories(folder_.path() / "data" / "applications");
    write_file(folder_.path() / "data" / "applications" / entry, std::string(text));
  }
  // PATH becomes this one folder, so a scanning application installed on the machine can't be
  // started by mistake. The script still runs, as it names its shell by full path and echo is
  // built in.
  void on_path() {
    const auto bin = folder_.path() / "bin";
    fs::create_directories(bin);
    write_file(bin / "simple-scan", "#!/bin/sh\necho \"$@\" > \"$MARLOW_TEST_MARKER\"\n");
    fs::permissions(bin / "simple-scan", fs::perms::owner_all);
    ::setenv("PATH", bin.c_str(), 1);
  }

  TempFolder folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ScannerAppTest, NamedByItsDesktopEntryAndStartedWithoutWaiting) {
  // With no desktop entry at all, the message falls back on the general name "Document Scanner".
  EXPECT_EQ(scanner_app::open().error(), "Couldn't open Document Scanner: it isn't installed.");
  // Only the plain "Name" key of the entry's own group counts.
  install("org.gnome.SimpleScan.desktop",
          "[Desktop Entry]\r\nName[de]=Dokumentenscanner\r\nNameX=No\r\nName = Scanner Pro\r\n"
          "[Desktop Action x]\nName=Other\n");
  ::setenv("PATH", (folder_.path() / "empty").c_str(), 1);
  // The entry is found but PATH leads to no program, so the system's own error follows the name.
  // That name comes without the spaces around "=" and without the carriage return.
  EXPECT_EQ(scanner_app::open().error(), "Couldn't open Scanner Pro: No such file or directory");
  on_path();
  EXPECT_EQ(scanner_app::open(), "Scanner Pro");
  // open() returns without waiting for the program, so the test looks for its file every 10 ms and
  // gives up after 10 seconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(marker()) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testing::read_file(marker()), "\n");  // started with no arguments

  // An entry without a name still names the application.
  fs::remove(folder_.path() / "data" / "applications" / "org.gnome.SimpleScan.desktop");
  // The other entry was removed first, so the name can't come from there. This one also shows that
  // a second file name is recognised.
  install("simple-scan.desktop", "[Desktop Entry]\nExec=simple-scan\n");
  EXPECT_EQ(scanner_app::installed_name(scanner_app::entry_folders()), "Document Scanner");
}

}  // namespace
}  // namespace marlow_desktop_lib
