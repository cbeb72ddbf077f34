/*
 * Covers the way from a brand list to bank pictures: which brands exist, which keys are due for a
 * try, where a site may keep its icon, and what the fetched bytes are. due picks brands and marks
 * them as tried; fetch_icons reads a site's front page, ranks the icons it names, adds two usual
 * addresses and takes the first answer that is a picture. Pictures and dates of tries are held in
 * two maps of the same form, keyed by brand. Web answers are scripted.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include <fmt/format.h>

#include "fin_core/text.hpp"
#include "fin_plaid/logos.hpp"
#include "fin_plaid/testing/scripted.hpp"

namespace logos = fin_plaid::logos;
using fin_core::ports::Fetched;
using fin_plaid::testing::ScriptedFetch;

namespace {

using namespace std::literals;

constexpr std::string_view kPng = "\x89PNG\r\n\x1a\n"sv;  // Base64 "iVBORw0KGgo="

TEST(BrandCatalogue, EveryEntryHasTheFormThePageAndBackEndRead) {
  const auto v = fin_core::json::parse(logos::catalogue_text());
  ASSERT_TRUE(v) << v.error();
  ASSERT_TRUE(v->is_array());
  EXPECT_EQ(v->size(), 133u);
  const std::regex key_form("[a-z0-9]+(-[a-z0-9]+)*");
  const std::regex colour_form("#[0-9a-f]{6}");
  const std::regex domain_form("[a-z0-9]+([.-][a-z0-9]+)*\\.[a-z]+");
  // Both sets span the whole catalogue: insert().second is false when a key or payee text was seen
  // before, even under another brand.
  std::set<std::string> keys, matches;
  std::map<std::string, int> kinds;
  for (const auto& b : *v) {
    const std::string key = b.value("key", "");
    SCOPED_TRACE(key);
    EXPECT_TRUE(std::regex_match(key, key_form));
    EXPECT_TRUE(keys.insert(key).second) << "repeated key";
    EXPECT_FALSE(b.value("name", "").empty());
    ++kinds[b.value("kind", "")];
    EXPECT_TRUE(std::regex_match(b.value("color", ""), colour_form));
    EXPECT_TRUE(std::regex_match(b.value("fg", ""), colour_form));
    EXPECT_TRUE(std::regex_match(b.value("domain", ""), domain_form));
    EXPECT_FALSE(b.contains("icon")) << "no company artwork ships";
    ASSERT_TRUE(b.contains("match") && b["match"].is_array() && !b["match"].empty());
    for (const auto& m : b["match"]) {
      const std::string text = m.get<std::string>();
      EXPECT_EQ(text, fin_core::text::to_lower(text));
      EXPECT_TRUE(matches.insert(text).second) << "payee text in two brands: " << text;
    }
  }
  // The known billers by kind, and the merchants.
  const std::map<std::string, int> want = {{"bank", 22},      {"card", 7},  {"brokerage", 14},
                                           {"utility", 29},   {"phone", 5}, {"internet", 10},
                                           {"insurance", 19}, {"loan", 5},  {"merchant", 22}};
  // The nine counts add up to 133, so adding a brand changes its kind here and both size checks.
  EXPECT_EQ(kinds, want);

  const auto& brands = logos::catalogue();
  ASSERT_EQ(brands.size(), 133u);
  EXPECT_EQ(brands.front(), (logos::Brand{"chase", "chase.com"}));
  // One entry without a domain empties the whole result, the good entry a included.
  EXPECT_TRUE(logos::read_catalogue(R"([{"key":"a","domain":"a.com"},{"key":"b"}])").empty());
  EXPECT_TRUE(logos::read_catalogue("{}").empty());
}

TEST(LogoMaps, UnreadableMapsAreEmptyAndWritingSortsKeys) {
  // A map is read whole or not at all: one number among the values or a repeated key gives an
  // empty map. Keys are sorted by byte value, so Beta comes before alpha.
  const std::pair<std::optional<std::string>, std::string_view> cases[] = {
      {std::nullopt, "{}"},
      {"", "{}"},
      {"[]", "{}"},
      {R"({"a":"x","b":5})", "{}"},
      {R"({"a":"x","a":"y"})", "{}"},
      {R"({"zeta":"2026-01-01","alpha":"x","Beta":"y"})",
       R"({"Beta":"y","alpha":"x","zeta":"2026-01-01"})"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text.value_or("absent"));
    EXPECT_EQ(logos::write_logo_map(logos::read_logo_map(text)), want);
  }
}

TEST(LogoDue, KeysAreDueOnceIn30DaysUpToTwelve) {
  std::vector<logos::Brand> brands;
  // Makes fourteen brands, a to n, two more than one call may return.
  for (char c = 'a'; c <= 'n'; ++c) brands.push_back({std::string(1, c), fmt::format("{}.com", c)});
  // From 2 March to this day is 29 days and from 1 March it is 30, the two sides of the limit.
  const fin_core::day::Day today{std::chrono::year{2026} / 3 / 31};
  struct Case {
    std::string_view name;
    std::vector<std::string> keys;
    logos::LogoMap images, tried;
    std::string_view want, tried_after;
  };
  // A key is newly marked only if it is returned. With thirteen due, m is missing from both the
  // result and the marks, so it stays due for the next call. A date that can't be read counts as
  // no try.
  const Case cases[] = {
      {"sorted, once each",
       {"b", "a", "a"},
       {},
       {},
       "a b",
       R"({"a":"2026-03-31","b":"2026-03-31"})"},
      {"29 days is too soon, 30 is due",
       {"a", "b"},
       {},
       {{"a", "2026-03-02"}, {"b", "2026-03-01"}},
       "b",
       R"({"a":"2026-03-02","b":"2026-03-31"})"},
      {"a try that is no date", {"a"}, {}, {{"a", "soon"}}, "a", R"({"a":"2026-03-31"})"},
      {"a try in the future", {"a"}, {}, {{"a", "2026-04-05"}}, "", R"({"a":"2026-04-05"})"},
      {"a kept picture",
       {"a", "b"},
       {{"a", "data:image/png;base64,AA=="}},
       {},
       "b",
       R"({"b":"2026-03-31"})"},
      {"unknown keys are neither fetched nor marked",
       {"zz", "c"},
       {},
       {},
       "c",
       R"({"c":"2026-03-31"})"},
      {"thirteen due keys give twelve",
       {"m", "l", "k", "j", "i", "h", "g", "f", "e", "d", "c", "b", "a"},
       {},
       {},
       "a b c d e f g h i j k l",
       R"({"a":"2026-03-31","b":"2026-03-31","c":"2026-03-31","d":"2026-03-31","e":"2026-03-31",)"
       R"("f":"2026-03-31","g":"2026-03-31","h":"2026-03-31","i":"2026-03-31","j":"2026-03-31",)"
       R"("k":"2026-03-31","l":"2026-03-31"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // due writes into the map it is given, and the rows are const, so each works on a copy. Marks
    // are set before any download, so a site without a picture has to wait 30 days too.
    logos::LogoMap tried = c.tried;
    std::vector<std::string> got;
    for (const auto& b : logos::due(c.keys, c.images, tried, today, brands)) {
      EXPECT_EQ(b.domain, b.key + ".com");
      got.push_back(b.key);
    }
    EXPECT_EQ(fmt::format("{}", fmt::join(got, " ")), c.want);
    EXPECT_EQ(logos::write_logo_map(tried), c.tried_after);
  }
}

TEST(LogoPictures, TypeByFirstBytes) {
  // The first bytes outrank the declared type: an icon sent as image/png is still image/x-icon.
  // SVG has no signature, so "<svg" in the text or the declared type decides. Bodies with zero
  // bytes need the s suffix, since a plain literal would end at the first zero.
  const std::tuple<std::string_view, std::string, std::string_view> cases[] = {
      {"", std::string(kPng), "image/png"},
      {"", "\x89PN", "-"},
      {"", "\xFF\xD8\xFF", "image/jpeg"},
      {"", "\xFF\xD8", "-"},
      {"image/png", "\x00\x00\x01\x00"s, "image/x-icon"},
      {"", "GIF89a", "image/gif"},
      {"", "RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
      {"", "RIFF1234WEBP", "-"},  // 12 bytes are not enough
      {"text/plain", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
      {"image/svg+xml", "", "image/svg+xml"},
      {"text/html", "<html><body>Not found</body></html>", "-"},
      {"", std::string(600, ' ') + "<svg", "-"},  // only the first 512 bytes are looked at
      {"", "\xff<svg", "image/svg+xml"},
  };
  for (const auto& [type, body, want] : cases) {
    SCOPED_TRACE(body.substr(0, 12));
    EXPECT_EQ(logos::picture_type(type, body).value_or("-"), want);
  }
  EXPECT_EQ(logos::data_address("image/png", kPng), "data:image/png;base64,iVBORw0KGgo=");
}

TEST(LogoPages, AttributesOfATag) {
  // Names match whole and in any case, so data-rel is not rel and hreflang is not href. "-" stands
  // for no value found and "" for one that is present but empty.
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      {R"(<link rel="icon" href="/a.png")", "rel", "icon"},
      {R"(<link REL='Shortcut Icon')", "rel", "Shortcut Icon"},  // the value as written
      {R"(<link data-rel="x" rel="icon")", "rel", "icon"},
      {"<link\trel = icon href=/a.png", "rel", "icon"},
      {"<link rel = icon href=/a.png", "href", ""},  // an unquoted value stops at "/"
      {"<link href=a.png sizes=32x32", "sizes", "32x32"},
      {R"(<link rel="icon)", "rel", "icon"},  // an open quote runs to the end of the tag
      {R"(<link hreflang="en" href="x")", "HREF", "x"},
      {"<link rel", "rel", "-"},
      {"<link rel=", "rel", "-"},
      {"<link href='a'", "rel", "-"},
  };
  for (const auto& [tag, name, want] : cases) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(logos::attr(tag, name).value_or("-"), want);
  }
}

TEST(LogoPages, ScoresAndAddresses) {
  // A missing size or "any" scores 16, and above 512 the score falls to 100, so a 513 icon ranks
  // below a 512 one. A touch icon gets 50 on top: 152 gives 202, and with no size it is 180 + 50 =
  // 230.
  const std::tuple<std::string_view, std::optional<std::string>, std::int64_t> scores[] = {
      {"icon", "32x32", 32},
      {"icon", "any", 16},
      {"icon", "1024x1024", 100},
      {"icon", "512x512", 512},
      {"icon", "513x513", 100},
      {"icon", " 48 X48", 48},
      {"icon", "+64x64", 64},
      {"icon", "-5x-5", -5},
      {"icon", std::nullopt, 16},
      {"apple-touch-icon", std::nullopt, 230},
      {"apple-touch-icon", "152x152", 202},
  };
  for (const auto& [rel, sizes, want] : scores) {
    SCOPED_TRACE(fmt::format("{} {}", rel, sizes.value_or("-")));
    EXPECT_EQ(logos::icon_score(rel, sizes), want);
  }
  // Plain http and data addresses are refused. A path without a leading slash is taken from the
  // site's root, and "//" is completed with https.
  const std::pair<std::string_view, std::string_view> addresses[] = {
      {"/static/i.png", "https://d.com/static/i.png"},
      {"i.png", "https://d.com/i.png"},
      {"img/i.png?v=1", "https://d.com/img/i.png?v=1"},
      {"//cdn.d.com/i.png", "https://cdn.d.com/i.png"},
      {"https://cdn.d.com/i.png", "https://cdn.d.com/i.png"},
      {"http://d.com/i.png", "-"},
      {"data:image/png;base64,AA", "-"},
  };
  for (const auto& [href, want] : addresses) {
    SCOPED_TRACE(href);
    EXPECT_EQ(logos::icon_address("d.com", href).value_or("-"), want);
  }
}

TEST(LogoPages, CandidatesBestFirst) {
  // Sorted by score, with ties in page order: touch.png 230, favicon-32 32, fav.ico and /a 16
  // each, then the 8x8 icon. The http icon, the link without href and rel="icons" drop out.
  // apple-touch-icon.png is already listed, so of the two usual addresses only favicon.ico is
  // added.
  const std::string page = R"(<html><head>
<LINK REL="icon" href="/favicon-32.png" sizes="32x32">
<link rel="apple-touch-icon" href="https://cdn.d.com/touch.png">
<link rel="icons" href="/no.png">
<link rel="stylesheet" href="/s.css">
<link rel="shortcut icon" href=" /fav.ico ">
<link rel="icon" href="http://d.com/plain.png" sizes="64x64">
<link rel="icon" href="/a?x=1&amp;y=2" sizes="16x16">
<link rel="icon" sizes="48x48">
<link rel="icon" href="/apple-touch-icon.png" sizes="8x8")";
  EXPECT_EQ(logos::icon_addresses("d.com", page),
            (std::vector<std::string>{"https://cdn.d.com/touch.png", "https://d.com/favicon-32.png",
                                      "https://d.com/fav.ico", "https://d.com/a?x=1&y=2",
                                      "https://d.com/apple-touch-icon.png",
                                      "https://d.com/favicon.ico"}));
  EXPECT_EQ(logos::icon_addresses("d.com", std::nullopt),
            (std::vector<std::string>{"https://d.com/apple-touch-icon.png",
                                      "https://d.com/favicon.ico"}));
}

TEST(LogoFetch, FirstPictureOfEachSite) {
  ScriptedFetch web;
  // oak answers its touch icon with a web page, so the next address is tried. big yields nothing:
  // its PNG of 8 + 300,000 bytes is too long and its favicon is empty. gone is refused for its 404
  // although the bytes are a PNG.
  web.page("https://hill.com/", {"text/html", 200, R"(<link rel="icon" href="/i.png">)"})
      .page("https://hill.com/i.png", {"image/png", 200, std::string(kPng)})
      .page("https://oak.com/apple-touch-icon.png", {"text/html", 200, "<html>home</html>"})
      .page("https://oak.com/favicon.ico", {"", 200, "\x00\x00\x01\x00rest"s})
      .page("https://big.com/", {"text/html", 404, R"(<link rel="icon" href="/x.png">)"})
      .page("https://big.com/apple-touch-icon.png",
            {"image/png", 200, std::string(kPng) + std::string(300'000, 'x')})
      .page("https://big.com/favicon.ico", {"", 200, ""})
      .page("https://svg.com/apple-touch-icon.png", {"text/plain", 200, "<svg/>"})
      .page("https://gone.com/favicon.ico", {"image/png", 404, std::string(kPng)});
  const std::vector<logos::Brand> pairs = {{"hill", "hill.com"},
                                           {"oak", "oak.com"},
                                           {"big", "big.com"},
                                           {"svg", "svg.com"},
                                           {"gone", "gone.com"}};
  // Results keep the order of the pairs, and sites without a picture are left out rather than
  // returned empty.
  const auto got = logos::fetch_icons(web, pairs);
  std::vector<std::string> shown;
  for (const auto& l : got) shown.push_back(l.key + " " + l.image);
  EXPECT_EQ(shown, (std::vector<std::string>{"hill data:image/png;base64,iVBORw0KGgo=",
                                             "oak data:image/x-icon;base64,AAABAHJlc3Q=",
                                             "svg data:image/svg+xml;base64,PHN2Zy8+"}));
  // A request carries a byte limit, larger for the page than for a picture. The picture limit is
  // one above 300,000, so a longer body can be told from one that just fits.
  const std::vector<std::pair<std::string, std::size_t>> hill = {
      {"https://hill.com/", 1'500'000}, {"https://hill.com/i.png", 300'001}};
  EXPECT_EQ(std::vector(web.asked().begin(), web.asked().begin() + 2), hill);
  EXPECT_EQ(fin_core::json::write(logos::to_json(got.front())),
            R"({"key":"hill","image":"data:image/png;base64,iVBORw0KGgo="})");
}

TEST(LogoFetch, AtMostSixPictureRequestsPerSite) {
  std::string page;
  // Eight icons with equal scores plus the two usual addresses make ten candidates. Six are tried,
  // in page order from 0 to 5, and with the page itself that is seven requests.
  for (int i = 0; i < 8; ++i) page += fmt::format(R"(<link rel="icon" href="/{}.png">)", i);
  ScriptedFetch web;
  web.page("https://d.com/", {"text/html", 200, page});
  EXPECT_TRUE(logos::fetch_icons(web, std::vector<logos::Brand>{{"d", "d.com"}}).empty());
  EXPECT_EQ(web.asked().size(), 7u);
  EXPECT_EQ(web.asked().back().first, "https://d.com/5.png");
}

}  // namespace
