// fin_scanner/sane.hpp: scanners attached to this computer, through SANE.
//
// SANE is not thread-safe, so one SANE thread, started at first use, makes every SANE call;
// listings and scans queue actions to it and wait for their answers on a channel with time-outs
// (30 s to open, 15 s for the device's sources, 20 s to choose one, 180 s between pages). Only
// local devices are listed: network scanners are the eSCL client's. Frames are encoded as JPEG
// in memory, carrying the scan's resolution. One scan per device at a time: a second answers
// Busy at once.
#pragma once
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_scanner/records.hpp"

namespace fin_scanner::sane {

// "icc:" + the SANE device name; `name` trimmed, else "USB scanner"; "This computer"; all three
// sources claimed, since what the device has is settled when it is opened.
Scanner scanner_for(std::string_view device, std::string_view name);
// The display name of a device: vendor and model joined by a space, trimmed.
std::string device_name(std::string_view vendor, std::string_view model);
// Devices of SANE's own network back ends (net, escl, airscan), which are left out.
bool is_network_device(std::string_view device);

// Queues a fresh read of the attached devices; ready once the list has been read (or the SANE
// thread has gone).
std::shared_future<void> refresh();
// The attached devices as last read.
std::vector<Scanner> found();

// Scans with the device named `device` (the id without "icc:").
[[nodiscard]] ScanResult scan(std::string_view device, const ScanOptions& options);

// ---- the choices a scan makes, over what the device's options offer

// The device's source words by kind, the first of each: duplex names "duplex"; feeder "adf",
// "feeder" or "automatic document"; flatbed "flatbed", "platen" or "glass" (letter case
// ignored). `listed` is false when the device has no source option.
struct Sources {
  std::optional<std::string> flatbed;
  std::optional<std::string> feeder;
  std::optional<std::string> duplex;
  bool listed = false;
  bool has_feeder() const { return feeder || duplex; }
  bool has_flatbed() const { return flatbed || !listed; }  // no choice: the device's one input
  bool operator==(const Sources&) const = default;
};
Sources sources_in(const std::vector<std::string>& words);

// Glass takes the feeder only on a device without a flatbed; Auto and Feeder take it whenever
// the device has one.
bool use_feeder(Source source, const Sources& sources);
// The source word to set; none leaves the device's own choice.
std::optional<std::string> source_word(const Sources& sources, bool feeder, bool duplex);
// The first mode naming colour ("color", "colour") or grey ("gray", "grey").
std::optional<std::string> mode_word(const std::vector<std::string>& modes, bool color);

// A numeric range of a device option; `quant` 0 means any value in it.
struct Range {
  double min = 0;
  double max = 0;
  double quant = 0;
};
// The resolution rule over a range's steps: the request when it is a step, else the smallest
// step above it, else the largest step.
double resolution_in(double wanted, const Range& range);

// What a SANE status (SANE_STATUS_*) means for a scan: none when the device is out of
// documents, else the scan error (Failed carrying `text`, SANE's own wording).
std::optional<ScanError> stop_for(int status, std::string_view text);
// How a scan ends once no more pages come: with pages, those pages, `stopped` being the stop's
// text; without, the stop itself, else NoPaper from the feeder or "no pages came back".
ScanResult finish(std::vector<std::string> pages, const std::optional<ScanError>& stop,
                  bool feeder);

// One frame as a device delivers it: lines of `bytes_per_line` bytes, `channels` samples of
// `depth` bits a pixel (1: a set bit is black in grey; 16: the machine's byte order).
struct Frame {
  int channels = 1;  // 1 grey, 3 red-green-blue
  int depth = 8;     // 1, 8 or 16
  int pixels_per_line = 0;
  int bytes_per_line = 0;
  std::string data;  // as many whole lines as came
};
// A JPEG picture of the frame with `dpi` in its JFIF header; the empty text for a frame without
// pixels; an error text when the frame's layout does not add up.
[[nodiscard]] tl::expected<std::string, std::string> to_jpeg(const Frame& frame, double dpi);

}  // namespace fin_scanner::sane
