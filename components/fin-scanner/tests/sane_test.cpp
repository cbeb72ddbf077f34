// Attached scanners: the choices made from a device's options, status mapping, frames to JPEG,
// and real scans with SANE's `test` back end (see environment.cpp).
#include "fin_scanner/sane.hpp"

#include <sane/sane.h>

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "fin_scanner/resolution.hpp"
#include "jpeg_probe.hpp"

namespace {

namespace sane = fin_scanner::sane;
using fin_scanner::ScanError;
using fin_scanner::ScanOptions;
using fin_scanner::ScanResult;
using fin_scanner::Source;
using fin_scanner::testing::jpeg_facts;

// The id is "icc:" plus the device string, and the name is vendor and model trimmed and joined by
// one space. When nothing but white space is left, the name falls back to "USB scanner". The " \t"
// case hands scanner_for a blank name directly, so the fallback can't depend on device_name having
// trimmed it.
TEST(SaneRecords, NamesAndIds) {
  EXPECT_EQ(sane::scanner_for("genesys:libusb:001:004", sane::device_name(" Canon", "LiDE 220 ")),
            (fin_scanner::Scanner{"icc:genesys:libusb:001:004", "Canon LiDE 220", "This computer",
                                  true, true, true}));
  EXPECT_EQ(sane::scanner_for("x", sane::device_name("", "  ")).name, "USB scanner");
  EXPECT_EQ(sane::scanner_for("x", " \t").name, "USB scanner");
  // Only the first element spells out its type; the other braces convert to that pair. "network:0"
  // begins with "net" yet is local, so the match has to take in the colon.
  for (const auto& [device, network] : {std::pair{"net:host:test:0", true},
                                        {"escl:http://x", true},
                                        {"airscan:e0:Office", true},
                                        {"test:0", false},
                                        {"network:0", false}}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(sane::is_network_device(device), network);
  }
}

// Each case runs the two steps a scan needs: use_feeder settles glass or feeder from the request
// and the inputs found, then source_word picks the device's own word for that input. Auto prefers
// a feeder when there is one, and a request the device can't meet falls back to the input it has.
TEST(SaneChoices, SourceFromTheDeviceWords) {
  using Words = std::vector<std::string>;
  struct Case {
    Words words;
    Source source;
    bool duplex;
    std::optional<std::string> want;  // the word set; none leaves the device's own
    bool feeder;
  };
  const Case cases[] = {
      {{"Flatbed", "Automatic Document Feeder"},
       Source::Auto,
       false,
       "Automatic Document Feeder",
       true},
      {{"Flatbed", "Automatic Document Feeder"}, Source::Glass, false, "Flatbed", false},
      {{"Flatbed", "ADF Front", "ADF Back", "ADF Duplex"},
       Source::Feeder,
       true,
       "ADF Duplex",
       true},
      {{"Flatbed", "ADF Front", "ADF Duplex"}, Source::Feeder, false, "ADF Front", true},
      {{"Duplex"}, Source::Feeder, false, "Duplex", true},  // the only feeder there is
      {{"ADF"}, Source::Glass, false, "ADF", true},         // no glass: the feeder it is
      {{"Flatbed"}, Source::Feeder, false, "Flatbed", false},
      {{"Platen", "Transparency Unit"}, Source::Auto, false, "Platen", false},
      {{"Normal", "Transparency Unit"}, Source::Feeder, false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const auto sources = sane::sources_in(c.words);
    // The answer is passed on to source_word, so the word chosen follows the input really used,
    // not the one asked for: {"ADF"} with Source::Glass gives true here and then "ADF".
    const bool feeder = sane::use_feeder(c.source, sources);
    EXPECT_EQ(feeder, c.feeder);
    EXPECT_EQ(sane::source_word(sources, feeder, c.duplex), c.want);
  }
  const sane::Sources none;  // a device without a source option has one input
  // Even an explicit Feeder request gives false here, as no feeder word was found; source_word
  // then has no word to set.
  EXPECT_FALSE(sane::use_feeder(Source::Feeder, none));
  EXPECT_EQ(sane::source_word(none, false, false), std::nullopt);
}

// Matching looks inside longer words and takes both spellings, so "24bit Colour" serves colour and
// "True Grey" serves grey. A device with neither gets no mode word, rather than a line art one.
TEST(SaneChoices, ModeWords) {
  const std::vector<std::string> modes = {"Lineart", "Halftone", "Gray", "Color"};
  EXPECT_EQ(sane::mode_word(modes, true), "Color");
  // "Lineart" and "Halftone" stand earlier in the list but are not taken for grey.
  EXPECT_EQ(sane::mode_word(modes, false), "Gray");
  EXPECT_EQ(sane::mode_word({"Binary", "True Grey", "24bit Colour"}, true), "24bit Colour");
  EXPECT_EQ(sane::mode_word({"Binary", "True Grey", "24bit Colour"}, false), "True Grey");
  EXPECT_EQ(sane::mode_word({"Lineart"}, true), std::nullopt);
}

TEST(SaneChoices, ResolutionFromListsAndRanges) {
  // The pick is the smallest offered value not below the wanted one, else the largest. 200 gives
  // 300 although 150 is nearer, 600 from {75, 100} gives 100, and an empty list gives none.
  const std::vector<double> list = {75, 100, 150, 300, 600, 1200};
  const std::tuple<double, std::vector<double>, std::optional<double>> lists[] = {
      {300, list, 300}, {200, list, 300}, {600, {75, 100}, 100}, {150, {}, std::nullopt}};
  for (const auto& [wanted, offered, want] : lists)
    EXPECT_EQ(fin_scanner::pick_resolution<double>(wanted, offered), want);

  // A range is minimum, maximum and step, with step 0 meaning that every value between is allowed.
  // Steps count from the minimum and round up: 200 in {100, 2400, 150} becomes 100 + 150 = 250,
  // and 151 in {25, 300, 12.5} becomes 25 + 11 * 12.5 = 162.5. Values outside the range are
  // clamped to its ends.
  const std::tuple<double, sane::Range, double> ranges[] = {
      {300, {1, 1200, 1}, 300},    {300, {50, 1200, 0}, 300},     {200, {100, 2400, 150}, 250},
      {600, {100, 400, 150}, 400}, {150, {300, 600, 0}, 300},     {600, {75, 300, 0}, 300},
      {150, {25, 300, 12.5}, 150}, {151, {25, 300, 12.5}, 162.5},
  };
  for (const auto& [wanted, range, want] : ranges) {
    SCOPED_TRACE(wanted);
    EXPECT_DOUBLE_EQ(sane::resolution_in(wanted, range), want);
  }
}

TEST(SaneStatus, WhatADeviceStatusMeans) {
  // NO_DOCS maps to no error because running out of paper is how a feeder scan normally ends;
  // finish() decides later whether having no pages at all is a failure.
  const std::pair<SANE_Status, std::optional<ScanError>> cases[] = {
      {SANE_STATUS_NO_DOCS, std::nullopt},
      {SANE_STATUS_DEVICE_BUSY, ScanError::busy()},
      {SANE_STATUS_JAMMED, ScanError::jammed()},
      {SANE_STATUS_COVER_OPEN, ScanError::cover_open()},
      {SANE_STATUS_IO_ERROR, ScanError::failed("Error during device I/O")},
      {SANE_STATUS_NO_MEM, ScanError::failed("Out of memory")},
      {SANE_STATUS_ACCESS_DENIED, ScanError::failed("Access to resource has been denied")},
  };
  for (const auto& [status, want] : cases) {
    SCOPED_TRACE(sane_strstatus(status));
    // The status text is passed in as well, since statuses without an error of their own carry it
    // into ScanError::failed.
    EXPECT_EQ(sane::stop_for(status, sane_strstatus(status)), want);
  }
}

// Flattens a result to one string so that a table can compare errors, page counts and early stops
// alike. The plural is fixed: one page reads "1 pages".
std::string outcome(const ScanResult& r) {
  if (!r) return r.error().text();
  std::string out = std::to_string(r->pages.size()) + " pages";
  if (r->stopped) out += " | stopped: " + *r->stopped;
  return out;
}

// Pages already scanned are never thrown away: with any page the result is a success, and the stop
// reason goes along as `stopped`. With none, the stop reason becomes the error; without a reason,
// the feeder flag chooses between "no paper" and "no pages came back".
TEST(SaneStatus, HowAScanEnds) {
  const std::vector<std::string> two = {"a", "b"};
  struct Case {
    std::vector<std::string> pages;
    std::optional<ScanError> stop;
    bool feeder;
    std::string want;
  };
  const Case cases[] = {
      {two, std::nullopt, true, "2 pages"},
      {two, ScanError::jammed(), true,
       "2 pages | stopped: The feeder jammed. Clear it, then scan the rest."},
      {two, ScanError::no_answer(), false,
       "2 pages | stopped: The scanner didn't answer. Check it's on and on the same network, then "
       "try again."},
      {{}, std::nullopt, true, "There's no paper in the feeder."},
      {{}, std::nullopt, false, "Scanning failed: no pages came back"},
      {{}, ScanError::cover_open(), true, "The scanner's cover or feeder is open."},
      {{},
       ScanError::failed("Error during device I/O"),
       false,
       "Scanning failed: Error during device I/O"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(outcome(sane::finish(c.pages, c.stop, c.feeder)), c.want);
  }
}

// The encoded picture's pixels, decoded back, are not compared: libjpeg is trusted for that.
// What is ours is the layout read from the device and the header.
TEST(SaneFrames, ToJpeg) {
  // One channel, 8 bits, 3 pixels in a 4-byte line; the dots are the padding byte of each line.
  // The length 8 must be given because the data starts with a zero byte, which would end a plain C
  // string.
  sane::Frame grey{1, 8, 3, 4, std::string("\x00\x80\xff.\x10\x20\x30.", 8)};
  auto jpeg = sane::to_jpeg(grey, 150);
  ASSERT_TRUE(jpeg);
  auto facts = jpeg_facts(*jpeg);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->width, 3);
  EXPECT_EQ(facts->height, 2);  // whole lines only: padding per line, nothing dropped
  EXPECT_EQ(facts->channels, 1);
  EXPECT_EQ(facts->density_unit, 1);
  EXPECT_EQ(facts->x_density, 150);
  EXPECT_EQ(facts->y_density, 150);

  // A line is 2 pixels * 3 channels * 2 bytes = 12 bytes, so 67 bytes hold five whole lines and 7
  // bytes over, which are dropped. The density 299.6 is rounded to 300 for the header.
  sane::Frame rgb16{3, 16, 2, 12, std::string(12 * 5 + 7, '\x7f')};  // a partial last line
  jpeg = sane::to_jpeg(rgb16, 299.6);
  ASSERT_TRUE(jpeg);
  facts = jpeg_facts(*jpeg);
  EXPECT_EQ(facts->channels, 3);
  EXPECT_EQ(facts->height, 5);
  EXPECT_EQ(facts->x_density, 300);

  // A frame without data is not an error: it gives an empty string. The two frames after it are
  // errors, one because 10 pixels can't fit in a 9-byte line, the other because 4-bit samples
  // aren't supported.
  EXPECT_EQ(sane::to_jpeg(sane::Frame{1, 8, 10, 10, ""}, 300), std::string());
  EXPECT_EQ(
      sane::to_jpeg(sane::Frame{1, 8, 10, 9, std::string(90, 'x')}, 300),
      tl::unexpected(std::string("the scanner sent a picture in a form it can't be read in")));
  EXPECT_EQ(
      sane::to_jpeg(sane::Frame{1, 4, 2, 1, "x"}, 300),
      tl::unexpected(std::string("the scanner sent a picture in a form it can't be read in")));
}

TEST(SaneFrames, LineArtSetBitsAreBlack) {
  // 16 pixels: the first eight black, the rest white. A JPEG of black-then-white has a
  // different size from its inverse only by chance, so compare against an 8-bit frame.
  const sane::Frame lineart{1, 1, 16, 2, std::string("\xff\x00", 2)};
  // In 8-bit grey 0 is black, the opposite of line art, so the eight set bits turn into eight zero
  // bytes.
  std::string eight(16, '\0');
  std::fill(eight.begin() + 8, eight.end(), '\xff');
  // Comparing encoded bytes works because equal pixels at the same density go through the same
  // encoder.
  EXPECT_EQ(sane::to_jpeg(lineart, 300), sane::to_jpeg(sane::Frame{1, 8, 16, 16, eight}, 300));
  // Each 16-bit sample stands low byte first and keeps only its high byte, so 0xff00 becomes 0xff
  // and 0x0100 becomes 0x01.
  const sane::Frame deep{1, 16, 2, 4, std::string("\x00\xff\x00\x01", 4)};  // 0xff00, 0x0100
  EXPECT_EQ(sane::to_jpeg(deep, 300),
            sane::to_jpeg(sane::Frame{1, 8, 2, 2, std::string("\xff\x01", 2)}, 300));
}

// ---- SANE's test back end

std::vector<std::string> listed_ids() {
  // The wait matters: found() is read only once the refresh has finished.
  sane::refresh().wait();
  std::vector<std::string> ids;
  for (const auto& s : sane::found()) ids.push_back(s.id + " " + s.name);
  return ids;
}

TEST(SaneTestDevice, IsListedAsThisComputer) {
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"icc:test:0 Noname frontend-tester",
                                                    "icc:test:1 Noname frontend-tester"}));
  EXPECT_EQ(sane::found().at(0).connection, "This computer");
}

TEST(SaneTestDevice, GlassScanIsOneJpegPageAtTheResolution) {
  for (const bool color : {false, true}) {
    SCOPED_TRACE(color);
    const auto r = sane::scan("test:0", ScanOptions{Source::Glass, false, color, 150});
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->pages.size(), 1u);
    EXPECT_EQ(r->stopped, std::nullopt);
    const auto facts = jpeg_facts(r->pages[0]);
    ASSERT_TRUE(facts);
    // The device's whole 200 by 200 mm, the most of US Letter it has, at 150 dpi.
    EXPECT_EQ(facts->width, 1181);
    EXPECT_EQ(facts->height, 1181);
    EXPECT_EQ(facts->channels, color ? 3 : 1);
    EXPECT_EQ(facts->x_density, 150);
  }
  // Asked below the floor, the scan is made at 150 dpi.
  const auto low = sane::scan("test:1", ScanOptions{Source::Glass, false, false, 10});
  ASSERT_TRUE(low);
  EXPECT_EQ(jpeg_facts(low->pages.at(0))->x_density, 150);
}

TEST(SaneTestDevice, FeederScansUntilTheDeviceRunsOut) {
  // The test device's feeder holds ten sheets.
  const auto r = sane::scan("test:0", ScanOptions{Source::Feeder, false, false, 150});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->pages.size(), 10u);
  // Running out of sheets leaves no stop reason, in line with NO_DOCS mapping to none.
  EXPECT_EQ(r->stopped, std::nullopt);
  // Auto takes the feeder too; the next scan of the same device works again.
  const auto again = sane::scan("test:0", ScanOptions{Source::Auto, false, false, 150});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pages.size(), 10u);
}

TEST(SaneTestDevice, UnknownAndNetworkDevicesAreGone) {
  const std::string gone = ScanError::gone().text();
  // SANE itself takes an empty name as the first available device, so "" must not simply be
  // opened. The "net:" name is refused as a network device, whatever lies behind it.
  for (const char* device : {"test:7", "nothing", "", "net:localhost:test:0"}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(outcome(sane::scan(device, ScanOptions{})), gone);
  }
}

TEST(SaneTestDevice, ASecondScanOfOneDeviceIsBusyAtOnce) {
  // Two scans of one device start together; whichever comes second answers Busy while the
  // other is still reading its page, and the other scans normally.
  std::barrier start(2);
  // Gone is a placeholder that matches neither expected outcome, so a slot left unwritten fails
  // the test.
  ScanResult results[2] = {tl::unexpected(ScanError::gone()), tl::unexpected(ScanError::gone())};
  std::chrono::steady_clock::time_point ended[2];
  // Each thread writes only its own index, and the main thread reads after both joins, so no lock
  // is needed.
  auto run = [&](int i) {
    start.arrive_and_wait();
    results[i] = sane::scan("test:1", ScanOptions{Source::Glass, false, true, 300});
    ended[i] = std::chrono::steady_clock::now();
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  // If run 0 succeeded, run 1 must be the refused one, and the other way round. Two successes fail
  // the first assertion below, two refusals the second.
  const int busy = results[0] ? 1 : 0;
  ASSERT_EQ(outcome(results[busy]), ScanError::busy().text());
  ASSERT_TRUE(results[1 - busy]) << results[1 - busy].error().text();
  EXPECT_EQ(results[1 - busy]->pages.size(), 1u);
  // Finishing earlier shows that the refused scan didn't wait for the device to come free.
  EXPECT_LT(ended[busy], ended[1 - busy]);
}

}  // namespace
