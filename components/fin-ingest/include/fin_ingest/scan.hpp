// fin_ingest/scan.hpp: the page pictures of a scanned PDF as stand-alone picture files for text
// recognition: JPEG data as stored, Flate samples re-wrapped as PNG, CCITT fax data as TIFF.
// Nothing is decoded into pixels. The PDF library runs in a guarded child process
// (run_isolated.hpp), so a damaged or hostile file gives no pictures instead of harm.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_core/zlib.hpp"

namespace fin_ingest::scan {

// Every picture of every page, pages in order; empty when the file can't be read.
std::vector<std::string> page_pictures(std::string_view pdf);

// One list of pictures per page, in page order (a page without usable pictures has an empty
// list); the empty list when the file can't be read.
std::vector<std::vector<std::string>> pictures_by_page(std::string_view pdf);

using fin_core::zlib::inflate_at_most;

// Appends a PNG chunk: length, type, data and the CRC-32 of type and data, big-endian.
// REQUIRES: type.size() == 4.
void chunk(std::string& png, std::string_view type, std::string_view data);

}  // namespace fin_ingest::scan
