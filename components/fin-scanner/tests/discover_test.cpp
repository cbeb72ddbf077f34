/*
 * Checks how announced network scanners become list entries: the URL built from an announcement,
 * the choice of host, the merging of announcements of one device, and the browsing loop that
 * gathers them. Most tests are tables of input and expected result, with SCOPED_TRACE naming the
 * row that failed. Announcements are made by service() and compared through ids(), which shows
 * both content and order. No real network is needed, as a scripted browser stands in for the
 * daemon and the last test runs without one.
 */
#include "fin_scanner/discover.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace {

namespace discover = fin_scanner::discover;
using discover::Announcement;
using fin_scanner::Scanner;

// Sets just the address fields; rs, uuid, ty, is and duplex keep their defaults until a test fills
// them in.
Announcement service(std::string name, std::string host, std::uint16_t port, bool tls = false) {
  Announcement a;
  a.name = std::move(name);
  a.host = std::move(host);
  a.port = port;
  a.tls = tls;
  return a;
}

TEST(DiscoverBaseUrl, Cases) {
  auto with_rs = [](std::optional<std::string> rs, bool tls = false, std::uint16_t port = 80) {
    auto a = service("s", "10.0.0.7", port, tls);
    a.rs = std::move(rs);
    return a;
  };
  // An absent rs means the usual "/eSCL", while an empty one or "/" means no path at all. An rs
  // with characters outside the plain path set is replaced by "/eSCL" as a whole, not trimmed. The
  // port is left out only when it is the default of its own scheme, so 80 stays visible under
  // https and 443 under http; an IPv6 host gets brackets.
  const std::pair<Announcement, std::string_view> cases[] = {
      {with_rs(std::nullopt), "http://10.0.0.7/eSCL"},
      {with_rs("/eSCL/"), "http://10.0.0.7/eSCL"},
      {with_rs("/"), "http://10.0.0.7"},
      {with_rs(""), "http://10.0.0.7"},
      {with_rs("scan/v1.0_~-x"), "http://10.0.0.7/scan/v1.0_~-x"},
      {with_rs("eSCL?x=1"), "http://10.0.0.7/eSCL"},  // outside input that could bend the URL
      {with_rs("@evil.example"), "http://10.0.0.7/eSCL"},
      {with_rs("e SCL"), "http://10.0.0.7/eSCL"},
      {with_rs("%2e%2e"), "http://10.0.0.7/eSCL"},
      {with_rs(std::nullopt, true, 443), "https://10.0.0.7/eSCL"},
      {with_rs(std::nullopt, true, 80), "https://10.0.0.7:80/eSCL"},
      {with_rs(std::nullopt, false, 8080), "http://10.0.0.7:8080/eSCL"},
      {with_rs(std::nullopt, false, 443), "http://10.0.0.7:443/eSCL"},
      {service("s", "fe80::1", 80), "http://[fe80::1]/eSCL"},
  };
  for (const auto& [a, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(discover::base_url(a), want);
  }
}

TEST(DiscoverHost, LowestIpv4ElseALocalName) {
  using Addresses = std::vector<std::string>;
  struct Case {
    Addresses addresses;
    std::string_view host_name;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {{"192.168.1.20", "10.0.0.7"}, "scanner.local.", "10.0.0.7"},
      {{"10.0.0.10", "10.0.0.9", "fe80::1"}, "", "10.0.0.9"},
      {{"fe80::1"}, "Office-Scanner.local.", "Office-Scanner.local"},
      {{}, "scanner.LOCAL", "scanner.LOCAL"},
      {{}, "scanner.example.com", std::nullopt},
      {{}, ".local", std::nullopt},
      {{}, "evil.example/x#.local", std::nullopt},
      {{}, "evil.example:80@x.local", std::nullopt},
      {{"not an address", "300.1.1.1"}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host_name);
    EXPECT_EQ(discover::host_for(c.addresses, c.host_name), c.want);
  }
}

// Joins the ids with spaces, so that one comparison covers count, order and URLs.
std::string ids(const std::vector<Scanner>& scanners) {
  std::string out;
  for (const auto& s : scanners) out += (out.empty() ? "" : " ") + s.id;
  return out;
}

TEST(DiscoverMerge, ByUuidOrHostAndName) {
  auto with_uuid = [](Announcement a, std::string uuid) {
    a.uuid = std::move(uuid);
    return a;
  };
  // The two differ in the case of the uuid as well as in scheme, so they merge only if uuids are
  // compared without regard to case.
  const auto plain = with_uuid(service("Office", "10.0.0.7", 80), "ABC-1");
  const auto secure = with_uuid(service("Office", "10.0.0.7", 443, true), "abc-1");
  struct Case {
    const char* what;
    std::vector<Announcement> in;
    std::string_view want;
  };
  // One device announced both ways is listed once, with the plain http address winning in either
  // order. Without a uuid, host and name together are the key: the service on port 83 repeats the
  // first one's pair and is dropped, while a different name or host stays. A uuid that is present
  // but empty still counts as a uuid, so A and B fall together although their hosts differ.
  const Case cases[] = {
      {"plain first", {plain, secure}, "escl:http://10.0.0.7/eSCL"},
      {"secure first", {secure, plain}, "escl:http://10.0.0.7/eSCL"},
      {"secure only", {secure}, "escl:https://10.0.0.7/eSCL"},
      {"a second plain one is dropped",
       {plain, with_uuid(service("Office", "10.0.0.8", 80), "abc-1")},
       "escl:http://10.0.0.7/eSCL"},
      {"no uuid: host and name",
       {service("A", "10.0.0.7", 80), service("B", "10.0.0.7", 81), service("A", "10.0.0.8", 82),
        service("A", "10.0.0.7", 83)},
       "escl:http://10.0.0.7/eSCL escl:http://10.0.0.7:81/eSCL escl:http://10.0.0.8:82/eSCL"},
      {"empty uuids are one key",
       {with_uuid(service("A", "10.0.0.1", 80), ""), with_uuid(service("B", "10.0.0.2", 80), "")},
       "escl:http://10.0.0.1/eSCL"},
      {"ordered by key",
       {with_uuid(service("Z", "10.0.0.9", 80), "b"), with_uuid(service("A", "10.0.0.1", 80), "a")},
       "escl:http://10.0.0.1/eSCL escl:http://10.0.0.9/eSCL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ids(discover::scanners_from(c.in)), c.want);
  }
}

TEST(DiscoverMerge, RecordFields) {
  auto make = [](std::optional<std::string> ty, std::optional<std::string> is,
                 std::optional<std::string> duplex) {
    auto a = service("HP Office", "10.0.0.7", 80);
    a.ty = std::move(ty);
    a.is = std::move(is);
    a.duplex = std::move(duplex);
    return discover::scanners_from({a}).at(0);
  };
  const std::string id = "escl:http://10.0.0.7/eSCL";
  // The three flags are feeder, duplex and glass. A blank ty falls back to the service name, and a
  // missing is means glass alone. Duplex needs a feeder as well as "T" in either case: "T" without
  // a feeder gives false, and so does the word "true".
  const std::pair<Scanner, Scanner> cases[] = {
      {make("OfficeJet 8010", "platen,adf", "T"),
       {id, "OfficeJet 8010", "Network", true, true, true}},
      {make("   ", "ADF", "t"), {id, "HP Office", "Network", true, true, false}},
      {make(std::nullopt, std::nullopt, "T"), {id, "HP Office", "Network", false, false, true}},
      {make(std::nullopt, "feeder", "true"), {id, "HP Office", "Network", true, false, false}},
      {make(std::nullopt, "Platen", std::nullopt),
       {id, "HP Office", "Network", false, false, true}},
  };
  for (const auto& [got, want] : cases) {
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got, want);
  }
}

// Hands out scripted batches, one per sweep.
class FakeBrowser final : public discover::Browser {
 public:
  explicit FakeBrowser(std::deque<std::vector<Announcement>> batches)
      : batches_(std::move(batches)) {}
  // Counts sweeps that return nothing too, and keeps returning empty batches once the script is
  // used up.
  std::vector<Announcement> take() override {
    ++takes;
    if (batches_.empty()) return {};
    auto next = std::move(batches_.front());
    batches_.pop_front();
    return next;
  }
  int takes = 0;

 private:
  std::deque<std::vector<Announcement>> batches_;
};

TEST(DiscoverBrowse, GathersEverySweepUntilTheWaitEnds) {
  auto a = service("A", "10.0.0.1", 80);
  a.uuid = "u1";
  auto again = service("A", "10.0.0.1", 443, true);
  again.uuid = "U1";
  // The empty second batch shows that a quiet sweep does not end the browsing. The secure entry
  // from the first sweep must still merge with its plain twin from the third, so merging has to
  // span sweeps.
  FakeBrowser browser({{again}, {}, {a, service("B", "10.0.0.2", 8080)}});
  const auto found = discover::browse(browser, std::chrono::milliseconds(400));
  EXPECT_EQ(ids(found), "escl:http://10.0.0.2:8080/eSCL escl:http://10.0.0.1/eSCL");
  EXPECT_GE(browser.takes, 3);

  FakeBrowser idle({{a}});
  EXPECT_TRUE(discover::browse(idle, std::chrono::milliseconds(0)).empty());
  // With no time to wait the browser is not asked even once, although a batch is ready.
  EXPECT_EQ(idle.takes, 0);
}

TEST(DiscoverBrowse, WithoutADaemonNothingIsFound) {
  // The test environment points the system bus at a socket that does not exist.
  EXPECT_EQ(discover::avahi_browser(), nullptr);
  // Having no browser gives an empty list rather than an error.
  EXPECT_TRUE(discover::network_scanners(300).empty());
}

}  // namespace
