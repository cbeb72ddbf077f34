// Listing and dispatch.
#include "fin_scanner/scanners.hpp"

#include <gtest/gtest.h>

#include "fin_scanner/testing/fake_escl.hpp"

namespace {

using fin_scanner::ScanError;
using fin_scanner::Scanner;
using fin_scanner::ScanOptions;
using fin_scanner::Source;

// Every scanner made here says "Network", even those listed as attached, so the cases rest on
// list, id and name alone.
Scanner named(std::string id, std::string name) {
  return Scanner{std::move(id), std::move(name), "Network", false, false, true};
}

// The id follows the name so that entries with equal names can be told apart.
std::string listing(const std::vector<Scanner>& scanners) {
  std::string out;
  for (const auto& s : scanners) out += (out.empty() ? "" : ", ") + s.name + " " + s.id;
  return out;
}

TEST(ScannerListing, MergesAttachedFirstAndSortsByLowerCaseName) {
  struct Case {
    const char* what;
    std::vector<Scanner> attached, network;
    std::string_view want;
  };
  const Case cases[] = {
      {"nothing anywhere", {}, {}, ""},
      {"case only: the order of the merge",
       {named("1", "beta"), named("2", "Alpha")},
       {named("3", "alpha")},
       "Alpha 2, alpha 3, beta 1"},
      {"case only, the other way",
       {named("1", "alpha")},
       {named("2", "Alpha"), named("3", "beta")},
       "alpha 1, Alpha 2, beta 3"},
      {"a network id already listed is dropped",
       {named("escl:http://x/eSCL", "Attached view")},
       {named("escl:http://x/eSCL", "Network view"), named("escl:http://y/eSCL", "Other")},
       "Attached view escl:http://x/eSCL, Other escl:http://y/eSCL"},
      {"twice on the network: the first stays",
       {},
       {named("escl:http://x/eSCL", "B"), named("escl:http://x/eSCL", "A")},
       "B escl:http://x/eSCL"},
      {"a prefix sorts first; full lower-casing",
       {},
       {named("1", "ÉCRAN"), named("2", "écran 2"), named("3", "Ab"), named("4", "a")},
       "a 4, Ab 3, ÉCRAN 1, écran 2 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Repeated ids are dropped before sorting, so "B" stays although "A" would sort ahead of it.
    // Names that differ only in case keep the merge order, attached first: "Alpha 2" comes before
    // "alpha 3".
    EXPECT_EQ(listing(fin_scanner::merge_listing(c.attached, c.network)), c.want);
  }
}

TEST(ScannerListing, WithoutADaemonOnlyTheAttachedDevices) {
  EXPECT_EQ(listing(fin_scanner::list_scanners(200)),
            "Noname frontend-tester icc:test:0, Noname frontend-tester icc:test:1");
}

// The id's prefix alone picks the path, and it is matched with its exact case: "ESCL:" and "Icc:"
// are gone, as is an id with no prefix.
TEST(ScannerDispatch, ByIdPrefix) {
  fin_scanner::testing::FakeEscl fake;
  fake.script_pages({{200, "network page"}});
  const std::string no_answer = ScanError::no_answer().text();
  const std::string gone = ScanError::gone().text();
  const std::pair<std::string, std::string> cases[] = {
      {"escl:" + fake.base(), "1 pages"},
      {"icc:test:0", "1 pages"},
      {"escl:", no_answer},  // an empty base: nothing can be asked
      {"ESCL:" + fake.base(), gone},
      {"Icc:test:0", gone},
      {"icc:", gone},
      {"", gone},
      {"test:0", gone},
  };
  fin_scanner::SystemScanners scanners;
  // Scanning through the port's type tests the call as users of the interface make it.
  fin_scanner::ports::Scanner& port = scanners;
  for (const auto& [id, want] : cases) {
    SCOPED_TRACE(id);
    // The connection text is "Network" even for "icc:test:0", which still reaches the attached
    // device.
    const auto r = port.scan(Scanner{id, "x", "Network", false, false, true},
                             ScanOptions{Source::Glass, false, false, 150});
    EXPECT_EQ(r ? std::to_string(r->pages.size()) + " pages" : r.error().text(), want);
  }
  // One page request in total shows that just the "escl:" case with a base reached the fake, and
  // that a glass scan asks for a single page.
  EXPECT_EQ(fake.count("GET", "/NextDocument"), 1u);
}

}  // namespace
