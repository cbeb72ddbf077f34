// sane_choices.cpp: the pure choices of an attached scan: which source, mode and resolution to
// set from what the device offers, what a device status means, and how a scan ends.
#include <sane/sane.h>

#include <cmath>

#include "fin_core/text.hpp"
#include "fin_scanner/sane.hpp"

namespace fin_scanner::sane {

namespace {

bool names_any(std::string_view lower, std::initializer_list<std::string_view> words) {
  for (const auto w : words)
    if (lower.find(w) != std::string_view::npos) return true;
  return false;
}

}  // namespace

// The id is the prefix plus the SANE device name; scan() in scanners.cpp picks this backend by
// that prefix and cuts it off again, so the rest must stay the exact name. Feeder, duplex and
// glass are all claimed without asking the device; use_feeder and source_word settle later what it
// can really do.
Scanner scanner_for(std::string_view device, std::string_view name) {
  Scanner s;
  s.id = std::string(kIccPrefix) + std::string(device);
  s.name = fin_core::text::trim(name);
  if (s.name.empty()) s.name = "USB scanner";
  s.connection = "This computer";
  s.feeder = s.duplex = s.glass = true;
  return s;
}

std::string device_name(std::string_view vendor, std::string_view model) {
  return fin_core::text::trim(std::string(vendor) + " " + std::string(model));
}

bool is_network_device(std::string_view device) {
  for (const std::string_view backend : {"net:", "escl:", "airscan:"})
    if (device.substr(0, backend.size()) == backend) return true;
  return false;
}

Sources sources_in(const std::vector<std::string>& words) {
  Sources s;
  s.listed = true;
  for (const auto& word : words) {
    const std::string lower = fin_core::text::ascii_lower(word);
    // Duplex is tested first because a word such as "ADF Duplex" also contains "adf" and would
    // otherwise be taken as the plain feeder. Within a kind the first word listed wins, kept in
    // the device's own spelling.
    if (names_any(lower, {"duplex"})) {
      if (!s.duplex) s.duplex = word;
    } else if (names_any(lower, {"adf", "feeder", "automatic document"})) {
      if (!s.feeder) s.feeder = word;
    } else if (names_any(lower, {"flatbed", "platen", "glass"})) {
      if (!s.flatbed) s.flatbed = word;
    }
  }
  return s;
}

bool use_feeder(Source source, const Sources& sources) {
  if (!sources.has_feeder()) return false;
  // A request for the glass still goes to the feeder when the device lists no flatbed.
  return source != Source::Glass || !sources.has_flatbed();
}

std::optional<std::string> source_word(const Sources& sources, bool feeder, bool duplex) {
  if (!feeder) return sources.flatbed;
  if (duplex && sources.duplex) return sources.duplex;
  // A one-sided request falls back to the duplex word when that is the feeder's sole source.
  return sources.feeder ? sources.feeder : sources.duplex;
}

std::optional<std::string> mode_word(const std::vector<std::string>& modes, bool color) {
  for (const auto& mode : modes) {
    const std::string lower = fin_core::text::ascii_lower(mode);
    if (color ? names_any(lower, {"color", "colour"}) : names_any(lower, {"gray", "grey"}))
      return mode;
  }
  return std::nullopt;
}

// Rounds up to the next step the device can take, but never past its last one. With min 75, max
// 600 and quant 50, a wanted 300 is 4.5 steps, so 5 steps give 325; a wanted 600 is capped at 10
// steps, giving 575.
double resolution_in(double wanted, const Range& range) {
  if (wanted <= range.min) return range.min;
  // Without a step size any value in the range will do, and dividing by quant below would fail.
  if (range.quant <= 0) return std::min(wanted, range.max);
  // Steps are min + k * quant; a tiny tolerance keeps a step that is exact in decimal one.
  const double steps = (wanted - range.min) / range.quant;
  // In doubles 0.3 / 0.1 comes out just under 3, and a bare floor would lose that last step.
  const double last = std::floor((range.max - range.min) / range.quant + 1e-9);
  const double above = std::ceil(steps - 1e-9);
  return range.min + std::min(above, last) * range.quant;
}

std::optional<ScanError> stop_for(int status, std::string_view text) {
  switch (status) {
    // An empty feeder is how a stack normally ends, so it is no error here; finish() turns it into
    // one if no page came.
    case SANE_STATUS_NO_DOCS:
      return std::nullopt;
    case SANE_STATUS_DEVICE_BUSY:
      return ScanError::busy();
    case SANE_STATUS_JAMMED:
      return ScanError::jammed();
    case SANE_STATUS_COVER_OPEN:
      return ScanError::cover_open();
    default:
      // SANE_STATUS_GOOD would land here too, so pass only a status that ended the scan.
      return ScanError::failed(std::string(text));
  }
}

ScanResult finish(std::vector<std::string> pages, const std::optional<ScanError>& stop,
                  bool feeder) {
  // Pages already read are never thrown away: a jam after three pages yields those three with the
  // jam's text beside them. A stop becomes the error only when there are no pages.
  if (!pages.empty())
    return Scanned{std::move(pages), stop ? std::optional(stop->text()) : std::nullopt};
  if (stop) return tl::unexpected(*stop);
  return tl::unexpected(feeder ? ScanError::no_paper() : ScanError::failed("no pages came back"));
}

}  // namespace fin_scanner::sane
