// Scanning against a fake eSCL scanner on 127.0.0.1.
#include <gtest/gtest.h>

#include "fin_scanner/escl.hpp"
#include "fin_scanner/testing/fake_escl.hpp"

namespace {

namespace escl = fin_scanner::escl;
using namespace std::chrono_literals;
using fin_scanner::Scanner;
using fin_scanner::ScanOptions;
using fin_scanner::ScanResult;
using fin_scanner::Source;
using fin_scanner::testing::FakeEscl;
using fin_scanner::testing::Reply;
using fin_scanner::testing::status_document;

// One string per outcome: the pages and the stop text, or the error's text.
std::string outcome(const ScanResult& r) {
  if (!r) return r.error().text();
  std::string out = "pages:";
  for (const auto& p : r->pages) out += " " + (p.size() > 20 ? std::to_string(p.size()) : p);
  if (r->stopped) out += " | stopped: " + *r->stopped;
  return out;
}

std::vector<Reply> repeated(Reply r, std::size_t n) {
  return std::vector<Reply>(n, r);
}

// A scanner busy for good is given up on once a short budget is spent, which a slower machine
// only spends sooner. One busy for a moment has a budget no machine, however loaded, uses up
// before the few retries it needs.
constexpr escl::Pacing kGivesUp{60ms, 5ms, 60ms, 5ms};
constexpr escl::Pacing kWaits{60s, 5ms, 60s, 5ms};

class EsclScan : public ::testing::Test {
 protected:
  ScanResult scan(Source source, const escl::Pacing& pacing = kGivesUp) {
    const Scanner record{"escl:" + fake_.base(), "Fake", "Network", true, false, true};
    return escl::scan(fake_.base(), record, ScanOptions{source, false, true, 300}, pacing);
  }
  // The method and path of every request, in order.
  std::string trail() const {
    std::string out;
    for (const auto& r : fake_.requests())
      out += (out.empty() ? "" : ", ") + r.method + " " + r.path;
    return out;
  }

  FakeEscl fake_;
};

const std::string kJam = status_document("Idle", "ScannerAdfJam");
const std::string kEmpty = status_document("Idle", "ScannerAdfEmpty");
const std::string kHatch = status_document("Idle", "ScannerAdfHatchOpen");
const std::string kIdle = status_document("Idle");
const std::string kProcessing = status_document("Processing");

TEST_F(EsclScan, GlassTakesOnePageAndEndsTheJob) {
  fake_.script_pages({{200, "page-1"}, {200, "page-2"}});
  EXPECT_EQ(outcome(scan(Source::Glass)), "pages: page-1");
  EXPECT_EQ(trail(),
            "GET /eSCL/ScannerCapabilities, POST /eSCL/ScanJobs, "
            "GET /eSCL/ScanJobs/1/NextDocument, DELETE /eSCL/ScanJobs/1");
  const auto job = fake_.requests()[1];
  EXPECT_EQ(job.content_type, "text/xml");
  const auto caps = escl::parse_capabilities(fin_scanner::testing::letter_capabilities());
  EXPECT_EQ(job.body, escl::scan_settings(caps, false, false, true, 300));
}

TEST_F(EsclScan, FeederReadsUntilTheScannerHasNoMore) {
  fake_.script_pages({{200, "a"}, {200, "b"}, {200, "c"}});
  EXPECT_EQ(outcome(scan(Source::Auto)), "pages: a b c");
  EXPECT_EQ(fake_.count("GET", "/NextDocument"), 4u);
  EXPECT_EQ(fake_.count("DELETE", ""), 0u);  // a 404 ends the job by itself
  EXPECT_NE(fake_.requests()[1].body.find("<pwg:InputSource>Feeder</pwg:InputSource>"),
            std::string::npos);
}

TEST_F(EsclScan, FeederStopsAtTwoHundredPages) {
  fake_.script_pages(repeated({200, "p"}, 205));
  const auto r = scan(Source::Feeder);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pages.size(), 200u);
  EXPECT_EQ(fake_.count("GET", "/NextDocument"), 200u);
  EXPECT_EQ(fake_.count("DELETE", "/eSCL/ScanJobs/1"), 1u);
}

TEST_F(EsclScan, PageAnswers) {
  auto busy_then = repeated({503, ""}, 2);
  busy_then.push_back({200, "late"});
  struct Case {
    const char* what;
    Source source;
    std::string status;
    std::vector<Reply> pages;
    std::string want;
    std::size_t deletes;
    escl::Pacing pacing = kGivesUp;
  };
  const Case cases[] = {
      {"jam after two pages",
       Source::Feeder,
       kJam,
       {{200, "a"}, {200, "b"}, {500, ""}},
       "pages: a b | stopped: The feeder jammed. Clear it, then scan the rest.",
       1},
      {"stop after a page, status quiet",
       Source::Feeder,
       kIdle,
       {{200, "a"}, {500, ""}},
       "pages: a | stopped: The feeder jammed. Clear it, then scan the rest.",
       1},
      {"stop before any page",
       Source::Feeder,
       kIdle,
       {{500, ""}},
       "Scanning failed: the scanner stopped (500)",
       1},
      {"stop with the cover open",
       Source::Feeder,
       kHatch,
       {{500, ""}},
       "The scanner's cover or feeder is open.",
       1},
      {"feeder with nothing in it",
       Source::Feeder,
       kIdle,
       {{404, ""}},
       "There's no paper in the feeder.",
       0},
      {"an empty body is no page",
       Source::Feeder,
       kIdle,
       {{200, ""}, {410, ""}},
       "There's no paper in the feeder.",
       0},
      {"glass with nothing",
       Source::Glass,
       kIdle,
       {{404, ""}},
       "Scanning failed: no pages came back",
       0},
      {"busy, then a page", Source::Glass, kIdle, busy_then, "pages: late", 1, kWaits},
      {"busy for too long", Source::Glass, kIdle, repeated({503, ""}, 1000),
       "Scanning failed: the scanner stopped (503)", 1},
      {"a redirect is not followed",
       Source::Glass,
       kIdle,
       {{302, "", "http://127.0.0.1:1/elsewhere"}},
       "Scanning failed: the scanner stopped (302)",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.forget_requests();
    fake_.set_status(c.status);
    fake_.script_pages(c.pages);
    EXPECT_EQ(outcome(scan(c.source, c.pacing)), c.want);
    EXPECT_EQ(fake_.count("DELETE", ""), c.deletes);
    EXPECT_EQ(fake_.count("GET", "/elsewhere"), 0u);
  }
}

TEST_F(EsclScan, PagesOverTwentyFiveMegabytesFailTheRead) {
  fake_.script_pages(
      {{200, std::string(escl::kMaxBody, 'x')}, {200, std::string(escl::kMaxBody + 1, 'y')}});
  EXPECT_EQ(outcome(scan(Source::Feeder)), "Scanning failed: a page was over 25 MB");
  fake_.script_pages({{200, std::string(escl::kMaxBody, 'x')}});
  EXPECT_EQ(outcome(scan(Source::Glass)), "pages: 26214400");
}

TEST_F(EsclScan, JobAnswers) {
  const std::string origin = fake_.origin();
  const std::string other_host = "http://127.0.0.2:" + std::to_string(fake_.port());
  const std::string other_port = "http://127.0.0.1:" + std::to_string(fake_.port() + 1);
  struct Case {
    const char* what;
    Source source;
    std::string status;
    std::vector<Reply> jobs;
    std::string want;
    std::string pages_at;  // where the pages were asked for
    escl::Pacing pacing = kGivesUp;
  };
  const Case cases[] = {
      {"busy, then started",
       Source::Glass,
       kIdle,
       {{503, ""}, {201, "", "/eSCL/ScanJobs/1"}},
       "pages: p",
       "/eSCL/ScanJobs/1/NextDocument",
       kWaits},
      {"busy for too long",
       Source::Glass,
       kIdle,
       {{503, ""}},
       "The scanner is busy. Wait for it to finish, then try again.",
       ""},
      {"conflict with the feeder",
       Source::Feeder,
       kIdle,
       {{409, ""}},
       "There's no paper in the feeder.",
       ""},
      {"conflict on the glass",
       Source::Glass,
       kIdle,
       {{409, ""}},
       "Scanning failed: the scanner refused the job (409)",
       ""},
      {"conflict, the feeder empty",
       Source::Glass,
       kEmpty,
       {{409, ""}},
       "There's no paper in the feeder.",
       ""},
      {"refused while processing",
       Source::Glass,
       kProcessing,
       {{500, ""}},
       "The scanner is busy. Wait for it to finish, then try again.",
       ""},
      {"no location",
       Source::Glass,
       kIdle,
       {{201, ""}},
       "Scanning failed: the scanner didn't start a job",
       ""},
      {"location on another host",
       Source::Glass,
       kIdle,
       {{201, "", other_host + "/eSCL/ScanJobs/1"}},
       "Scanning failed: the scanner didn't start a job",
       ""},
      {"location on another port",
       Source::Glass,
       kIdle,
       {{201, "", other_port + "/eSCL/ScanJobs/1"}},
       "Scanning failed: the scanner didn't start a job",
       ""},
      {"location not in ASCII",
       Source::Glass,
       kIdle,
       {{201, "", "/eSCL/ScanJobs/\xc3\xa9"}},
       "Scanning failed: the scanner didn't start a job",
       ""},
      {"absolute on the scanner",
       Source::Glass,
       kIdle,
       {{200, "", origin + "/eSCL/ScanJobs/5//"}},
       "pages: p",
       "/eSCL/ScanJobs/5/NextDocument"},
      {"relative to the base",
       Source::Glass,
       kIdle,
       {{201, "", "ScanJobs/9/"}},
       "pages: p",
       "/eSCL/ScanJobs/9/NextDocument"},
      {"a path of the scanner's",
       Source::Glass,
       kIdle,
       {{201, "", "/other/jobs/2"}},
       "pages: p",
       "/other/jobs/2/NextDocument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.forget_requests();
    fake_.set_status(c.status);
    fake_.script_jobs(c.jobs);
    fake_.script_pages({{200, "p"}});
    EXPECT_EQ(outcome(scan(c.source, c.pacing)), c.want);
    EXPECT_EQ(fake_.count("GET", c.pages_at.empty() ? "/NextDocument" : c.pages_at),
              c.pages_at.empty() ? 0u : 1u);
  }
}

TEST_F(EsclScan, NoAnswer) {
  const std::string no_answer =
      "The scanner didn't answer. Check it's on and on the same network, then try again.";
  fake_.set_capabilities({500, fin_scanner::testing::letter_capabilities()});
  EXPECT_EQ(outcome(scan(Source::Glass)), no_answer);
  fake_.set_capabilities({200, "<scan:XResolution>\xff</scan:XResolution>"});  // not text
  EXPECT_EQ(outcome(scan(Source::Glass)), no_answer);
  EXPECT_EQ(fake_.count("POST", ""), 0u);

  std::string gone_base;
  {
    FakeEscl gone;
    gone_base = gone.base();
  }
  const Scanner record{"escl:" + gone_base, "Gone", "Network", false, false, true};
  EXPECT_EQ(outcome(escl::scan(gone_base, record, ScanOptions{}, kGivesUp)), no_answer);
}

TEST_F(EsclScan, PdfOnlyScannersSendPdfPages) {
  fake_.set_capabilities({200,
                          "<scan:Platen/><pwg:DocumentFormat>application/pdf</pwg:DocumentFormat>"
                          "<scan:XResolution>300</scan:XResolution>"});
  fake_.script_pages({{200, "%PDF-1.4 one page"}});
  const Scanner record{"escl:" + fake_.base(), "Fake", "Network", false, false, true};
  // The trailing "/" of a base is dropped before the paths are added.
  const auto r = escl::scan(fake_.base() + "//", record,
                            ScanOptions{Source::Auto, false, false, 600}, kGivesUp);
  EXPECT_EQ(outcome(r), "pages: %PDF-1.4 one page");
  const auto requests = fake_.requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/eSCL/ScannerCapabilities");
  EXPECT_NE(requests[1].body.find("<pwg:DocumentFormat>application/pdf</pwg:DocumentFormat>\n"
                                  "  <scan:DocumentFormatExt>application/pdf"),
            std::string::npos);
  EXPECT_NE(requests[1].body.find("<pwg:InputSource>Platen</pwg:InputSource>"), std::string::npos);
}

}  // namespace
