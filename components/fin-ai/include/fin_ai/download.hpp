// fin_ai/download.hpp: fetching a catalogue model file: HTTPS only (redirects too) with TLS
// verified, resumed from its ".partial" file, and moved into place only when the whole file
// matches the catalogue's SHA-256 digest.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "fin_ai/catalog.hpp"
#include "fin_ai/error.hpp"

namespace fin_ai::download {

// The SHA-256 of the file, lower-case hex; read in 1 MiB blocks. Io on failure.
[[nodiscard]] Result<std::string> sha256_file(const std::filesystem::path& path);
std::string hex(std::span<const unsigned char> bytes);
// Other "download failed: {}".
Error net(std::string_view what);

struct Limits {
  std::chrono::milliseconds connect{30'000};
  std::chrono::milliseconds wait{60'000};  // for the reply, and between two pieces of the body
  std::chrono::milliseconds poll{100};     // how often the stop flag is looked at
  // Tests only: allows plain HTTP to a loopback address. Never set by the program.
  bool plain_http_on_loopback = false;
};

// Called after each piece with the bytes written so far and the expected total.
using OnProgress = std::function<void(std::uint64_t written, std::uint64_t total)>;

// Downloads `entry` into `folder` (its ".partial" file first, then the file itself). A set
// `stop` ends it with Cancelled within one poll, leaving the partial file for a resume.
[[nodiscard]] Result<void> download_with(const catalog::ModelEntry& entry,
                                         const std::filesystem::path& folder,
                                         const std::atomic<bool>& stop, const Limits& limits,
                                         const OnProgress& on_progress);

// The address is HTTPS (or, with `plain_http_on_loopback`, HTTP to this computer).
bool acceptable_address(std::string_view url, bool plain_http_on_loopback);

}  // namespace fin_ai::download
