// fin_scanner/records.hpp: what both kinds of scanner share: the scanner as offered to the user,
// how to scan, what a scan brings back and why one failed. Pure values; the JSON forms are the
// ones the page sends and the remembered scanner choice keeps.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_scanner {

// One scanner as offered to the user. `id` is "escl:" + base URL or "icc:" + device name; the
// flags say what it has (an attached device claims all three until it is opened).
struct Scanner {
  std::string id;
  std::string name;
  std::string connection;  // "Network" or "This computer"
  bool feeder = false;
  bool duplex = false;
  bool glass = false;
  bool operator==(const Scanner&) const = default;
};

enum class Source { Auto, Feeder, Glass };

struct ScanOptions {
  Source source = Source::Auto;
  bool duplex = false;
  bool color = true;
  std::uint32_t dpi = 300;  // each back end clamps it to 150..600 first
  bool operator==(const ScanOptions&) const = default;
};

// Pages as received, in order: JPEG pictures, or PDF documents from a network scanner that
// offers PDF and not JPEG. `stopped` is the user text of the error that ended the scan after
// some pages had come; absent when it ran to its end.
struct Scanned {
  std::vector<std::string> pages;
  std::optional<std::string> stopped;
};

class ScanError {
 public:
  enum class Kind { NoAnswer, Busy, NoPaper, Jammed, CoverOpen, Gone, Failed };

  static ScanError no_answer() { return ScanError(Kind::NoAnswer, {}); }
  static ScanError busy() { return ScanError(Kind::Busy, {}); }
  static ScanError no_paper() { return ScanError(Kind::NoPaper, {}); }
  static ScanError jammed() { return ScanError(Kind::Jammed, {}); }
  static ScanError cover_open() { return ScanError(Kind::CoverOpen, {}); }
  static ScanError gone() { return ScanError(Kind::Gone, {}); }
  // `detail` is a short text of a back end, the HTTP client or the device.
  static ScanError failed(std::string detail) { return ScanError(Kind::Failed, std::move(detail)); }

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }  // empty but for Failed
  std::string text() const;                              // the display text
  bool operator==(const ScanError&) const = default;

 private:
  ScanError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  Kind kind_;
  std::string detail_;
};

using ScanResult = tl::expected<Scanned, ScanError>;

// The id prefixes, compared case-sensitively.
inline constexpr std::string_view kEsclPrefix = "escl:";
inline constexpr std::string_view kIccPrefix = "icc:";

// "auto", "feeder", "glass".
std::string_view source_name(Source source);

// JSON forms: objects with the fields' names in field order. The readers also take an array of
// exactly the values in field order, ignore other keys and refuse a missing or repeated key.
fin_core::json::OrderedJson to_json(const Scanner& scanner);
fin_core::json::OrderedJson to_json(const ScanOptions& options);
[[nodiscard]] tl::expected<Scanner, std::string> scanner_from_json(const fin_core::json::Json& v);
[[nodiscard]] tl::expected<ScanOptions, std::string> options_from_json(
    const fin_core::json::Json& v);

}  // namespace fin_scanner
