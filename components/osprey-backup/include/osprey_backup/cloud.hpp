// osprey_backup/cloud.hpp: the cloud service that syncs a folder, judged from its path alone.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace osprey_backup::cloud {

// "Dropbox", "iCloud Drive", "Google Drive", "OneDrive", "Box", "a cloud storage service", or
// none for a plain folder. No file or network access.
std::optional<std::string> cloud_service(const std::filesystem::path& folder);

}  // namespace osprey_backup::cloud
