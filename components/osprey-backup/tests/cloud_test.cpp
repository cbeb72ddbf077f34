// Naming the cloud service that syncs a backup folder, from its path alone.
#include "osprey_backup/cloud.hpp"

#include <gtest/gtest.h>

namespace {

using osprey_backup::cloud::cloud_service;

// Checks a table of paths against the service expected for each, from the text of the path alone,
// so none of the folders has to exist. Neighbouring rows mark the limits of the match: below
// CloudStorage a leading name is enough, as with DropboxTeam, while elsewhere "Dropbox (Personal)"
// gives none. An unlisted name below CloudStorage still gets a general answer, but CloudStorage
// with nothing below it gives none.
TEST(CloudService, ByTheFoldersOfThePath) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/Users/ann/Library/CloudStorage/GoogleDrive-ann@example.com/My Drive/Backups",
       "Google Drive"},
      {"/Users/ann/Library/CloudStorage/Dropbox/Backups", "Dropbox"},
      {"/Users/ann/Library/cloudstorage/OneDrive-Personal", "OneDrive"},
      {"/Users/ann/Library/CloudStorage/BoxSync", "Box"},
      {"/Users/ann/Library/CloudStorage/DropboxTeam", "Dropbox"},
      {"/Users/ann/Library/CloudStorage/iCloudStuff", "iCloud Drive"},
      {"/Users/ann/Library/CloudStorage/Nextcloud", "a cloud storage service"},
      {"/Users/ann/Library/Mobile Documents/com~apple~CloudDocs/Backups", "iCloud Drive"},
      {"/home/ann/Dropbox/Backups", "Dropbox"},
      {"/home/ann/dropbox", "Dropbox"},
      {"/home/ann/Dropbox (Personal)/Backups", std::nullopt},
      {"/home/ann/OneDrive - Example Corp/Backups", "OneDrive"},
      {"/home/ann/OneDrive-Example", std::nullopt},
      {"/home/ann/Google Drive/x", "Google Drive"},
      {"/home/ann/Box Sync", "Box"},
      {"/home/ann/Boxes", std::nullopt},
      {"/home/ann/Backups", std::nullopt},
      {"/CloudStorage", std::nullopt},
      {"/home/ann/\xff/Dropbox", "Dropbox"},
      {"", std::nullopt},
  };
  for (const auto& [path, want] : cases) {
    SCOPED_TRACE(path);
    // EXPECT lets the loop go on, so one run reports every failing row.
    EXPECT_EQ(cloud_service(path), want);
  }
}

}  // namespace
