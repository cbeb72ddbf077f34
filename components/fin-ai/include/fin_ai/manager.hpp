// fin_ai/manager.hpp: the model for this computer (status, its file, removal) and the one
// background download of the process.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "fin_ai/catalog.hpp"
#include "fin_ai/download.hpp"

namespace fin_ai::manager {

struct ModelStatus {
  std::uint64_t ram_gb = 0;
  std::string id;
  std::string name;
  std::uint64_t size_mb = 0;  // decimal megabytes, rounded down
  bool installed = false;
  std::string path;  // where the file is or would be
  // The catalogue gives the file an address; without one the person places the file by hand.
  bool downloadable = false;
  // {"ramGb","id","name","sizeMb","installed","path","downloadable"}
  nlohmann::ordered_json to_json() const;
};

// The recommended general model for `ram_gb` and whether its file is in `models`; "This computer
// does not have enough memory for the built-in models." when none fits.
[[nodiscard]] tl::expected<ModelStatus, std::string> status(const catalog::Catalog& catalog,
                                                            std::uint64_t ram_gb,
                                                            const std::filesystem::path& models);

// The file of model `id` when it is in `models`.
std::optional<std::filesystem::path> installed_path(const catalog::Catalog& catalog,
                                                    std::string_view id,
                                                    const std::filesystem::path& models);

// Deletes the unfinished download and releases `app`'s use of the model file, which goes only
// when no other application uses it. "Unknown model." or "Couldn't remove the model: {}".
[[nodiscard]] tl::expected<void, std::string> remove(const catalog::Catalog& catalog,
                                                     std::string_view id,
                                                     const std::filesystem::path& models,
                                                     std::string_view app);

struct DownloadProgress {
  bool running = false;
  std::uint64_t downloaded_mb = 0;
  std::uint64_t total_mb = 0;
  std::string error;
  nlohmann::ordered_json to_json() const;  // {"running","downloadedMb","totalMb","error"}
};

// Shared by the commands and the running download; commands only touch atomics and two small
// locks, so `progress`, `pause` and `cancel` never wait for the download.
class DownloadState {
 public:
  explicit DownloadState(download::Limits limits = {}) : limits_(limits) {}

  // Claims the download slot: "A download is already running." when it is taken.
  [[nodiscard]] tl::expected<void, std::string> begin(const catalog::ModelEntry& entry);
  // Runs the claimed download to its end (blocking); the outcome is the file in place or the
  // text in `progress().error`. Always frees the slot.
  void run(const catalog::ModelEntry& entry, const std::filesystem::path& models);
  // Stops the download, keeping its partial file for a resume.
  void pause();
  // Stops it and deletes the partial file (at once when nothing runs).
  void cancel();
  DownloadProgress progress() const;
  void remove_partial();

 private:
  [[nodiscard]] Result<void> fetch(const catalog::ModelEntry& entry,
                                   const std::filesystem::path& models);

  download::Limits limits_;
  std::atomic<std::uint64_t> downloaded_{0};
  std::atomic<std::uint64_t> total_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> pause_{false};
  std::atomic<bool> cancel_{false};
  mutable std::mutex partial_mutex_;
  std::optional<std::filesystem::path> partial_;
  mutable std::mutex error_mutex_;
  std::string error_;
};

}  // namespace fin_ai::manager
