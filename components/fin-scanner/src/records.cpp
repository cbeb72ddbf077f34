// records.cpp: the scan errors' display texts and the JSON forms of the records.
#include "fin_scanner/records.hpp"

#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace fin_scanner {

using fin_core::json::Json;
using fin_core::json::OrderedJson;
using fin_core::json::Record;

// `detail_` reaches the user only for Failed, or for a value outside the cases, which falls
// through to the last return.
std::string ScanError::text() const {
  switch (kind_) {
    case Kind::NoAnswer:
      return "The scanner didn't answer. Check it's on and on the same network, then try again.";
    case Kind::Busy:
      return "The scanner is busy. Wait for it to finish, then try again.";
    case Kind::NoPaper:
      return "There's no paper in the feeder.";
    case Kind::Jammed:
      return "The feeder jammed. Clear it, then scan the rest.";
    case Kind::CoverOpen:
      return "The scanner's cover or feeder is open.";
    case Kind::Gone:
      return "That scanner isn't available any more. Pick it again from the list.";
    case Kind::Failed:
      return "Scanning failed: " + detail_;
  }
  return detail_;
}

namespace {

// The order is a contract with the Source enumerators: `source_name` uses the enumerator's value
// as an index, and `options_from_json` casts an index back. Reordering either side alone would
// silently swap the sources.
constexpr std::array<std::string_view, 3> kSourceNames = {"auto", "feeder", "glass"};

}  // namespace

std::string_view source_name(Source source) {
  return kSourceNames[static_cast<std::size_t>(source)];
}

OrderedJson to_json(const Scanner& s) {
  OrderedJson j = OrderedJson::object();
  j["id"] = s.id;
  j["name"] = s.name;
  j["connection"] = s.connection;
  j["feeder"] = s.feeder;
  j["duplex"] = s.duplex;
  j["glass"] = s.glass;
  return j;
}

OrderedJson to_json(const ScanOptions& o) {
  OrderedJson j = OrderedJson::object();
  // Written as its word, not its number, so that `options_from_json` can look it up again.
  j["source"] = source_name(o.source);
  j["duplex"] = o.duplex;
  j["color"] = o.color;
  j["dpi"] = o.dpi;
  return j;
}

// Stops at the first field that fails and returns its error, so a caller never sees a half-filled
// Scanner.
tl::expected<Scanner, std::string> scanner_from_json(const Json& v) {
  auto r = Record::from(v, {"id", "name", "connection", "feeder", "duplex", "glass"});
  if (!r) return tl::unexpected(r.error());
  Scanner s;
  // Each key is paired with a pointer to its member, so the loop writes straight into `s`. The
  // flags need a loop of their own because their pointers have another type.
  for (auto [field, out] : {std::pair{"id", &s.id}, std::pair{"name", &s.name},
                            std::pair{"connection", &s.connection}}) {
    auto text = r->str(field);
    if (!text) return tl::unexpected(text.error());
    *out = std::move(*text);
  }
  for (auto [field, out] : {std::pair{"feeder", &s.feeder}, std::pair{"duplex", &s.duplex},
                            std::pair{"glass", &s.glass}}) {
    auto flag = r->boolean(field);
    if (!flag) return tl::unexpected(flag.error());
    *out = *flag;
  }
  return s;
}

tl::expected<ScanOptions, std::string> options_from_json(const Json& v) {
  auto r = Record::from(v, {"source", "duplex", "color", "dpi"});
  if (!r) return tl::unexpected(r.error());
  ScanOptions o;
  auto source = r->str("source");
  if (!source) return tl::unexpected(source.error());
  // Ends at the matching index, so "glass" gives 2, or at the array's size if no name matches.
  // Matching is exact, including case.
  std::size_t i = 0;
  while (i < kSourceNames.size() && kSourceNames[i] != *source) ++i;
  // The separator carries the inner backticks, so the list reads `auto`, `feeder`, `glass`.
  if (i == kSourceNames.size())
    return tl::unexpected(fmt::format("unknown variant `{}`, expected one of `{}`", *source,
                                      fmt::join(kSourceNames, "`, `")));
  o.source = static_cast<Source>(i);
  for (auto [field, out] : {std::pair{"duplex", &o.duplex}, std::pair{"color", &o.color}}) {
    auto flag = r->boolean(field);
    if (!flag) return tl::unexpected(flag.error());
    *out = *flag;
  }
  auto dpi = r->i64("dpi");
  if (!dpi) return tl::unexpected(dpi.error());
  // Checked while still 64 bits wide, because the cast below would wrap: 4294967296 would become 0
  // and -1 would become 4294967295. Zero passes here; `prepare` puts the value through `clamp_dpi`
  // before it is used.
  if (*dpi < 0 || *dpi > static_cast<std::int64_t>(UINT32_MAX))
    return tl::unexpected(fmt::format("invalid value: integer `{}`, expected u32", *dpi));
  o.dpi = static_cast<std::uint32_t>(*dpi);
  return o;
}

}  // namespace fin_scanner
