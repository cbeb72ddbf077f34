// cloud.cpp: naming the cloud service of a folder by its path components.
#include "osprey_backup/cloud.hpp"

#include <string_view>

#include "fin_core/text.hpp"

namespace osprey_backup::cloud {

namespace {

// substr stops at the end of `s`, so an `s` shorter than `p` simply compares unequal.
bool starts_with(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}

struct Row {
  std::string_view folder;  // lower case
  std::string_view service;
};

constexpr Row by_name[] = {
    {"mobile documents", "iCloud Drive"},
    {"iclouddrive", "iCloud Drive"},
    {"icloud drive", "iCloud Drive"},
    {"dropbox", "Dropbox"},
    {"onedrive", "OneDrive"},
    {"google drive", "Google Drive"},
    {"my drive", "Google Drive"},
    {"box", "Box"},
    {"box sync", "Box"},
};

// A folder of the macOS file-provider folder CloudStorage, named after its service.
std::string_view provider(std::string_view lower) {
  if (starts_with(lower, "dropbox")) return "Dropbox";
  if (starts_with(lower, "onedrive")) return "OneDrive";
  if (starts_with(lower, "googledrive") || starts_with(lower, "google drive"))
    return "Google Drive";
  if (starts_with(lower, "box")) return "Box";
  if (starts_with(lower, "icloud")) return "iCloud Drive";
  return "a cloud storage service";
}

}  // namespace

// Walks the components from the root down and stops at the first match, so the outermost
// recognised folder decides.
std::optional<std::string> cloud_service(const std::filesystem::path& folder) {
  std::optional<std::string> previous;
  for (const auto& part : folder) {
    const std::string name = part.string();
    // Skipped names leave `previous` as it was.
    if (fin_core::text::valid_utf8(name) != name) continue;
    const std::string lower = fin_core::text::ascii_lower(name);
    // The parent decides here, before the table: "CloudStorage/GoogleDrive-me" reaches this with
    // "googledrive-me" and gives "Google Drive". A path ending at CloudStorage itself never gets
    // here and gives none.
    if (previous && *previous == "cloudstorage") return std::string(provider(lower));
    for (const auto& row : by_name) {
      // Matches the whole name or the name followed by " - ", so "OneDrive - Work" counts but
      // "boxes" is not taken for "box".
      if (lower == row.folder ||
          (starts_with(lower, row.folder) &&
           starts_with(std::string_view(lower).substr(row.folder.size()), " - ")))
        return std::string(row.service);
    }
    previous = lower;
  }
  return std::nullopt;
}

}  // namespace osprey_backup::cloud
