// fin_plaid/logos.hpp: company logos without the application: the built-in brand catalogue,
// which companies are due for a fetch, and the search of a company's own website for its icon
// through an `IconFetch`. Pictures are kept as data addresses, "data:{type};base64,{bytes}".
//
// The application's batch: under its lock, `due` over the stored maps (saving "logos.tried");
// without it, `fetch_icons`; under the lock again, the logos join "logos.images".
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "fin_core/ports/icon_fetch.hpp"

namespace fin_plaid::logos {

// What the back end needs of a catalogue entry; the page reads the rest of the same file.
struct Brand {
  std::string key;
  std::string domain;
  bool operator==(const Brand&) const = default;
};

// The catalogue as shipped: a JSON array of 133 brands (key, name, kind, color, fg, domain,
// match). No company artwork is part of it.
std::string_view catalogue_text();
// Its entries; none when any entry lacks a key or a domain.
std::vector<Brand> read_catalogue(std::string_view text);
// The built-in catalogue, read once.
const std::vector<Brand>& catalogue();

// "logos.images" (key -> data address) and "logos.tried" (key -> "%Y-%m-%d").
using LogoMap = std::map<std::string, std::string>;
// Absent text, or text that is no JSON object of texts, reads as an empty map.
LogoMap read_logo_map(const std::optional<std::string>& text);
std::string write_logo_map(const LogoMap& map);

inline constexpr std::size_t kBatch = 12;
inline constexpr int kRetryDays = 30;

// The first 12 (in key order, once each) of `keys` that the catalogue knows, that have no
// picture, and that were never tried, were tried on a date that does not read, or were tried 30
// days ago or longer. Marks each of them tried today in `tried`.
std::vector<Brand> due(std::span<const std::string> keys, const LogoMap& images, LogoMap& tried,
                       fin_core::day::Day today, std::span<const Brand> catalogue);

struct CompanyLogo {
  std::string key;
  std::string image;  // a data address
  bool operator==(const CompanyLogo&) const = default;
};
fin_core::json::OrderedJson to_json(const CompanyLogo& logo);

// The picture type by the body's first bytes (PNG, JPEG, icon, GIF, WebP), else SVG by the
// content type or an "<svg" in the first 512 bytes; none when it is no picture.
std::optional<std::string> picture_type(std::string_view content_type, std::string_view body);

// The value of attribute `name` in an HTML tag, in the tag's own letter case; none when absent.
std::optional<std::string> attr(std::string_view tag, std::string_view name);

// The score of an icon link: its size (from "sizes", "180" for an apple link without one, else
// 16; 513 or more counts as 100), plus 50 for an apple link. `rel` is lower case.
std::int64_t icon_score(std::string_view rel, const std::optional<std::string>& sizes);

// Where an icon link's href leads from the home page of `domain`; none unless it is https.
std::optional<std::string> icon_address(std::string_view domain, std::string_view href);

// The icon addresses a home page names, best score first (equal scores in page order).
std::vector<std::string> page_icons(std::string_view domain, std::string_view page);
// The page's icons, then "/apple-touch-icon.png" and "/favicon.ico", consecutive repeats removed.
std::vector<std::string> icon_addresses(std::string_view domain,
                                        const std::optional<std::string>& page);

std::string data_address(std::string_view type, std::string_view bytes);

inline constexpr std::size_t kPageLimit = 1'500'000;
inline constexpr std::size_t kPictureLimit = 300'000;
inline constexpr std::size_t kTries = 6;

// For each pair in order, the first icon address (of at most six) that answers a picture of 1
// to 300,000 bytes with status 200. Every failure is silent: that company gets no logo.
std::vector<CompanyLogo> fetch_icons(fin_core::ports::IconFetch& fetch,
                                     std::span<const Brand> pairs);

}  // namespace fin_plaid::logos
