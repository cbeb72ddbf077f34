// catalogue.cpp: the built-in brands, the stored logo maps, and which companies are due.
#include <algorithm>

#include "fin_core/day.hpp"
#include "fin_plaid/logos.hpp"

namespace fin_plaid::logos {

// Generated from data/brands.json at build time.
extern const std::string_view kCatalogueText;

std::string_view catalogue_text() {
  return kCatalogueText;
}

// Reading is all or nothing: text that does not parse, a top level that is not an array, or one
// entry without a usable key and domain gives an empty list, not a partial one.
std::vector<Brand> read_catalogue(std::string_view text) {
  const auto v = fin_core::json::parse(text);
  if (!v || !v->is_array()) return {};
  std::vector<Brand> out;
  out.reserve(v->size());
  for (const auto& entry : *v) {
    const auto r = fin_core::json::Record::from(entry, {"key", "domain"});
    if (!r) return {};
    auto key = r->str("key");
    auto domain = r->str("domain");
    if (!key || !domain) return {};
    out.push_back(Brand{std::move(*key), std::move(*domain)});
  }
  return out;
}

// The static is filled on the first call and reused, so the text is parsed once and the returned
// reference stays valid while the program runs. C++ makes this first fill safe between threads.
const std::vector<Brand>& catalogue() {
  static const std::vector<Brand> brands = read_catalogue(catalogue_text());
  return brands;
}

// An absent text, one that does not parse, or an object with one value that is not a string gives
// an empty map. To due, an empty map means that no company has an image or an earlier try.
LogoMap read_logo_map(const std::optional<std::string>& text) {
  if (!text) return {};
  const auto v = fin_core::json::parse(*text);
  if (!v || !v->is_object()) return {};
  LogoMap out;
  for (const auto& [key, value] : v->items()) {
    if (!value.is_string()) return {};
    out.emplace(key, value.get<std::string>());
  }
  return out;
}

std::string write_logo_map(const LogoMap& map) {
  // nlohmann's plain object is a std::map: keys come out in ascending byte order.
  return fin_core::json::write(fin_core::json::Json(map));
}

// Picks at most kBatch brands that have no image and were not tried lately, and writes today into
// tried for those it returns. The caller has to store tried for the waiting time to hold across
// runs.
std::vector<Brand> due(std::span<const std::string> keys, const LogoMap& images, LogoMap& tried,
                       fin_core::day::Day today, std::span<const Brand> catalogue) {
  std::vector<std::string> wanted;
  for (const std::string& key : keys) {
    if (images.contains(key)) continue;
    if (const auto it = tried.find(key); it != tried.end()) {
      // A key tried on day D is passed over until D + kRetryDays and is due again on that very
      // day. A stored day that cannot be parsed does not hold the key back.
      const auto when = fin_core::day::parse_day(it->second);
      if (when && today < *when + std::chrono::days(kRetryDays)) continue;
    }
    wanted.push_back(key);
  }
  // std::unique drops only neighbouring repeats, so the sort has to come first. It also makes the
  // choice depend on the keys and not on the order they came in.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

  std::vector<Brand> out;
  for (const std::string& key : wanted) {
    // The limit counts brands found in the catalogue, so a key without a catalogue entry takes no
    // place in the batch.
    if (out.size() == kBatch) break;
    const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                 [&](const Brand& b) { return b.key == key; });
    if (it != catalogue.end()) out.push_back(*it);
  }
  // Only the chosen brands are marked, and before anything is fetched, so a failed fetch also
  // waits out the retry time. Keys left out by the limit stay unmarked and are due on the next
  // call.
  for (const Brand& b : out) tried[b.key] = fin_core::day::format_day(today);
  return out;
}

fin_core::json::OrderedJson to_json(const CompanyLogo& logo) {
  fin_core::json::OrderedJson out;
  out["key"] = logo.key;
  out["image"] = logo.image;
  return out;
}

}  // namespace fin_plaid::logos
