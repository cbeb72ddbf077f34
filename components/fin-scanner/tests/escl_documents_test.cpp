// The eSCL client's documents: the tag scanner, capabilities, status, the job template and
// where a job's pages are asked for.
#include <gtest/gtest.h>

#include "fin_scanner/escl.hpp"
#include "fin_scanner/resolution.hpp"

namespace {

namespace escl = fin_scanner::escl;
using fin_scanner::ScanError;

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
  return out;
}

TEST(EsclTags, ValuesAndPresence) {
  struct Case {
    std::string_view doc, name, values;
    bool has;
  };
  const Case cases[] = {
      {"<a:X>1</a:X><X>2</X><b:c:X> 3 </b:c:X>", "X", "1,2,3", true},
      {"<X attr=\"y\">4</X>", "X", "4", true},
      {"<XResolution>300</XResolution>", "X", "", false},  // a longer name is another element
      {"<X/><X />", "X", "", true},                        // empty elements hold no text
      {"<X>  </X><X></X>", "X", "", true},
      {"<x>1</x>", "X", "", false},  // names are case-sensitive
      {"<?X 1?><!X 2><X>&amp;</X>", "X", "&amp;", true},
      {"<X>unclosed", "X", "", true},
      {"< >1</ ><X>2", "X", "", true},
      {"<p:X\n  q=\"1\">5</p:X>", "X", "5", true},
      {"no tags at all", "X", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    EXPECT_EQ(joined(escl::values(c.doc, c.name)), c.values);
    EXPECT_EQ(escl::has(c.doc, c.name), c.has);
  }
}

TEST(EsclCapabilities, ReadsWhatTheScannerOffers) {
  const auto caps = escl::parse_capabilities(
      "<scan:XResolution>600</scan:XResolution><scan:XResolution>+150</scan:XResolution>"
      "<scan:XResolution>300</scan:XResolution><scan:XResolution>150</scan:XResolution>"
      "<scan:XResolution>-75</scan:XResolution><scan:XResolution>4294967296</scan:XResolution>"
      "<scan:XResolution>3OO</scan:XResolution>"
      "<scan:MaxWidth>2480</scan:MaxWidth><scan:MaxWidth>2550</scan:MaxWidth>"
      "<scan:MaxHeight>3508</scan:MaxHeight>"
      "<scan:Adf><scan:AdfOption>DetectPaperLoaded</scan:AdfOption>"
      "<scan:AdfOption>Duplex</scan:AdfOption></scan:Adf>"
      "<pwg:DocumentFormat>application/pdf</pwg:DocumentFormat>"
      "<scan:DocumentFormatExt>image/jpeg</scan:DocumentFormatExt>");
  EXPECT_EQ(caps.resolutions, (std::vector<std::uint32_t>{150, 300, 600}));
  EXPECT_EQ(caps.max_size, (std::pair<std::uint32_t, std::uint32_t>{2550, 3508}));
  EXPECT_TRUE(caps.adf && caps.duplex && caps.jpeg && caps.pdf);

  const auto bare = escl::parse_capabilities(
      "<scan:MaxWidth>2480</scan:MaxWidth><scan:AdfSimplexInputCaps/>"
      "<pwg:DocumentFormat>image/JPEG</pwg:DocumentFormat>");
  EXPECT_EQ(bare, escl::Capabilities{});  // only both maxima make a size; no exact format
  EXPECT_TRUE(escl::parse_capabilities("<scan:AdfDuplexInputCaps>").duplex);
}

TEST(EsclStatus, FeederStateFirstThenScannerState) {
  const std::pair<std::string_view, std::optional<ScanError>> cases[] = {
      {"<pwg:State>Idle</pwg:State>", std::nullopt},
      {"<pwg:State>Processing</pwg:State>", ScanError::busy()},
      {"<pwg:State>processing</pwg:State>", std::nullopt},
      {"<pwg:State>Processing</pwg:State><scan:AdfState>ScannerAdfEmpty</scan:AdfState>",
       ScanError::no_paper()},
      {"<scan:AdfState>ScannerAdfNoMedia</scan:AdfState>", ScanError::no_paper()},
      {"<scan:AdfState>ScannerAdfJam</scan:AdfState>", ScanError::jammed()},
      {"<scan:AdfState>ScannerAdfHatchOpen</scan:AdfState>", ScanError::cover_open()},
      {"<scan:AdfState>ScannerAdfLoaded</scan:AdfState><scan:AdfState>ScannerAdfJam</"
       "scan:AdfState>",
       std::nullopt},  // only the first feeder state counts
      {"", std::nullopt},
  };
  for (const auto& [doc, want] : cases) {
    SCOPED_TRACE(doc);
    EXPECT_EQ(escl::status_in(doc), want);
  }
}

TEST(Resolution, SmallestNotBelowElseLargest) {
  struct Case {
    std::uint32_t asked;
    std::vector<std::uint32_t> offered;
    std::optional<std::uint32_t> want;
  };
  const Case cases[] = {
      {200, {75, 150, 300, 600}, 300},
      {fin_scanner::clamp_dpi(1200), {75, 150, 300, 600}, 600},
      {300, {75, 100}, 100},
      {300, {600, 300, 1200}, 300},
      {fin_scanner::clamp_dpi(50), {100, 200, 400}, 200},
      {300, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(fin_scanner::pick_resolution<std::uint32_t>(c.asked, c.offered), c.want);
  }
}

std::string settings_text(std::string_view size, std::string_view source, std::string_view duplex,
                          std::string_view mode, std::string_view dpi, std::string_view format) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<scan:ScanSettings xmlns:scan=\"http://schemas.hp.com/imaging/escl/2011/05/03\" "
             "xmlns:pwg=\"http://www.pwg.org/schemas/2010/12/sm\">\n"
             "  <pwg:Version>2.63</pwg:Version>\n"
             "  <pwg:ScanRegions>\n"
             "    <pwg:ScanRegion>\n"
             "      <pwg:ContentRegionUnits>escl:ThreeHundredthsOfInches</pwg:ContentRegionUnits>\n"
             "      <pwg:XOffset>0</pwg:XOffset>\n"
             "      <pwg:YOffset>0</pwg:YOffset>\n") +
         std::string(size) + "    </pwg:ScanRegion>\n  </pwg:ScanRegions>\n  <pwg:InputSource>" +
         std::string(source) + "</pwg:InputSource>\n" + std::string(duplex) + "  <scan:ColorMode>" +
         std::string(mode) + "</scan:ColorMode>\n  <scan:XResolution>" + std::string(dpi) +
         "</scan:XResolution>\n  <scan:YResolution>" + std::string(dpi) +
         "</scan:YResolution>\n  <pwg:DocumentFormat>" + std::string(format) +
         "</pwg:DocumentFormat>\n  <scan:DocumentFormatExt>" + std::string(format) +
         "</scan:DocumentFormatExt>\n</scan:ScanSettings>";
}

TEST(EsclSettings, DocumentByteForByte) {
  const std::string letter =
      "      <pwg:Width>2550</pwg:Width>\n      <pwg:Height>3300</pwg:Height>\n";
  const std::string duplex_line = "  <scan:Duplex>true</scan:Duplex>\n";
  escl::Capabilities plain;
  plain.jpeg = true;
  plain.resolutions = {75, 150, 300, 600};
  escl::Capabilities a4_pdf_only;
  a4_pdf_only.pdf = true;
  a4_pdf_only.duplex = true;
  a4_pdf_only.max_size = std::pair{2480u, 3508u};
  escl::Capabilities both_formats = plain;
  both_formats.pdf = true;
  both_formats.duplex = true;

  struct Case {
    const char* what;
    escl::Capabilities caps;
    bool feeder, duplex, color;
    std::uint32_t dpi;
    std::string want;
  };
  const Case cases[] = {
      {"platen, colour, the next offered resolution", plain, false, false, true, 200,
       settings_text(letter, "Platen", "", "RGB24", "300", "image/jpeg")},
      {"duplex asked of a scanner without it", plain, true, true, false, 600,
       settings_text(letter, "Feeder", "", "Grayscale8", "600", "image/jpeg")},
      {"PDF only, narrower than Letter, duplex", a4_pdf_only, true, true, false, 150,
       settings_text("      <pwg:Width>2480</pwg:Width>\n      <pwg:Height>3300</pwg:Height>\n",
                     "Feeder", duplex_line, "Grayscale8", "150", "application/pdf")},
      {"duplex only from the feeder", both_formats, false, true, true, 600,
       settings_text(letter, "Platen", "", "RGB24", "600", "image/jpeg")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(escl::scan_settings(c.caps, c.feeder, c.duplex, c.color, c.dpi), c.want);
  }
}

TEST(EsclJobUrl, JoinsAndRefusesOtherHosts) {
  const std::string_view base = "http://192.168.1.20:8080/eSCL";
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"/eSCL/ScanJobs/7", "http://192.168.1.20:8080/eSCL/ScanJobs/7"},
      {"ScanJobs/7", "http://192.168.1.20:8080/eSCL/ScanJobs/7"},
      {"http://192.168.1.20:8080/eSCL/ScanJobs/7", "http://192.168.1.20:8080/eSCL/ScanJobs/7"},
      {"http://192.168.1.20:8081/eSCL/ScanJobs/7", std::nullopt},   // another port
      {"http://192.168.1.21:8080/eSCL/ScanJobs/7", std::nullopt},   // another host
      {"https://192.168.1.20:8080/eSCL/ScanJobs/7", std::nullopt},  // another scheme
      {"http://192.168.1.20:8080@evil.example/x", std::nullopt},
      {"http://192.168.1.20/eSCL/ScanJobs/7", std::nullopt},  // the default port is another
      {"//evil.example/x", "http://192.168.1.20:8080//evil.example/x"},  // a path on the scanner
      {"", std::nullopt},
  };
  for (const auto& [location, want] : cases) {
    SCOPED_TRACE(location);
    EXPECT_EQ(escl::job_url(base, location), want);
  }
  // Only a lower-case scheme makes a location absolute; any other stays on the scanner.
  EXPECT_EQ(escl::job_url("http://printer.local/eSCL", "HTTP://evil.example/jobs/1"),
            "http://printer.local/eSCL/HTTP://evil.example/jobs/1");
  EXPECT_EQ(escl::job_url("https://Scanner.local", "https://scanner.local:443/jobs/1"),
            "https://scanner.local:443/jobs/1");
  EXPECT_EQ(escl::job_url("http://10.0.0.7", "/jobs/1"), "http://10.0.0.7/jobs/1");
}

}  // namespace
