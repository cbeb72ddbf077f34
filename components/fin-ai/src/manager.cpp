// manager.cpp: model status and removal, and the download slot around download_with.
#include "fin_ai/manager.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "fin_ai/shared.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"

namespace fin_ai::manager {

namespace fs = std::filesystem;

namespace {

// Picks the catalog model that suits the computer's memory, finds and removes installed model
// files, and runs one download at a time. A download starts with begin, which claims the slot, and
// continues with run, which calls fetch and then frees the slot. Meanwhile pause and cancel only
// raise flags, and progress reads the counters that the download callback fills. The error text
// and the path of the unfinished file each have their own mutex.
bool readable(const fs::path& path) {
  std::error_code ec;
  const auto st = fs::status(path, ec);
  // The file is looked up, not opened, and a failed look-up counts as absent.
  return !ec && st.type() != fs::file_type::not_found;
}

}  // namespace

nlohmann::ordered_json ModelStatus::to_json() const {
  return {{"ramGb", ram_gb},
          {"id", id},
          {"name", name},
          {"sizeMb", size_mb},
          {"installed", installed},
          {"path", path},
          {"downloadable", downloadable}};
}

tl::expected<ModelStatus, std::string> status(const catalog::Catalog& catalog, std::uint64_t ram_gb,
                                              const fs::path& models) {
  const auto* entry = catalog.recommend(catalog::Role::General, ram_gb);
  if (entry == nullptr) {
    return tl::unexpected(
        std::string("This computer does not have enough memory for the built-in models."));
  }
  const fs::path path = models / entry->file;
  // Sizes are in decimal megabytes, rounded down: 2,499,999,999 bytes gives 2499.
  return ModelStatus{
      ram_gb,         entry->id,     entry->name,           entry->size_bytes / 1'000'000,
      readable(path), path.string(), entry->url.has_value()};
}

std::optional<fs::path> installed_path(const catalog::Catalog& catalog, std::string_view id,
                                       const fs::path& models) {
  const auto* entry = catalog.get(id);
  if (entry == nullptr) return std::nullopt;
  fs::path path = models / entry->file;
  if (!readable(path)) return std::nullopt;
  return path;
}

tl::expected<void, std::string> remove(const catalog::Catalog& catalog, std::string_view id,
                                       const fs::path& models, std::string_view app) {
  const auto* entry = catalog.get(id);
  if (entry == nullptr) return tl::unexpected(std::string("Unknown model."));
  // The unfinished download goes first. ENOENT only means there was none; any other failure
  // returns before the installed file is touched.
  if (auto gone = fin_core::file_io::remove_file(models / (entry->file + ".partial"));
      !gone && gone.error() != ENOENT)
    return tl::unexpected(
        fmt::format("Couldn't remove the model: {}", fin_core::file_io::errno_text(gone.error())));
  // The model file is not deleted here directly: shared::release gets the folder, the app and the
  // file name.
  const auto released = shared::release(models, app, entry->file);
  if (!released)
    return tl::unexpected(fmt::format("Couldn't remove the model: {}", released.error().text()));
  return {};
}

nlohmann::ordered_json DownloadProgress::to_json() const {
  return {{"running", running},
          {"downloadedMb", downloaded_mb},
          {"totalMb", total_mb},
          {"error", error}};
}

tl::expected<void, std::string> DownloadState::begin(const catalog::ModelEntry& entry) {
  bool expected = false;
  // Only one caller can turn false into true. The loser returns before the resets below, so the
  // running download keeps its flags and counters.
  if (!running_.compare_exchange_strong(expected, true)) {
    return tl::unexpected(std::string("A download is already running."));
  }
  // Flags left by an earlier pause or cancel would otherwise stop this download too.
  pause_ = false;
  cancel_ = false;
  downloaded_ = 0;
  // The catalog size gives progress a total before the first callback arrives.
  total_ = entry.size_bytes;
  const std::lock_guard lock(error_mutex_);
  error_.clear();
  return {};
}

Result<void> DownloadState::fetch(const catalog::ModelEntry& entry, const fs::path& models) {
  // Checked before the name is joined to the models folder in any path.
  if (!catalog::plain_file_name(entry.file)) {
    return tl::unexpected(
        Error::invalid_input(fmt::format("model {} has no usable file name", entry.id)));
  }
  {
    const std::lock_guard lock(partial_mutex_);
    // Recorded before the steps that can fail, so a cancel can still find a partial file left by
    // an earlier attempt.
    partial_ = models / (entry.file + ".partial");
  }
  if (!entry.url || !entry.sha256) {
    return tl::unexpected(
        Error::invalid_input(fmt::format("model {} is not published yet", entry.id)));
  }
  if (auto made = fin_core::file_io::open_chosen_folder(models, true); !made)
    return tl::unexpected(Error::io(fin_core::file_io::errno_text(made.error())));
  const fs::path destination = models / entry.file;
  std::error_code ec;
  // A file already in place is kept if its hash matches, which ends the fetch with success;
  // otherwise it is removed and downloaded again.
  if (fs::exists(destination, ec)) {
    auto digest = download::sha256_file(destination);
    if (!digest) return tl::unexpected(digest.error());
    if (*digest == fin_core::text::ascii_lower(*entry.sha256)) return {};
    if (auto gone = fin_core::file_io::remove_file(destination); !gone)
      return tl::unexpected(Error::io(fin_core::file_io::errno_text(gone.error())));
  }
  return download::download_with(entry, models, pause_, limits_,
                                 [this](std::uint64_t written, std::uint64_t total) {
                                   downloaded_ = written;
                                   total_ = total;
                                 });
}

void DownloadState::run(const catalog::ModelEntry& entry, const fs::path& models) {
  const auto done = fetch(entry, models);
  // A fetch that stops because of a pause also returns an error, which is not one to show.
  if (!done && !pause_) {
    const std::lock_guard lock(error_mutex_);
    error_ = done.error().text();
  }
  // By now fetch has returned and writes no more. The slot is still held, so no new download can
  // begin while the file is being removed.
  if (cancel_) remove_partial();
  running_ = false;
}

void DownloadState::pause() {
  pause_ = true;
}

void DownloadState::cancel() {
  // Set before pause_, so that when the pause flag ends the fetch, run already sees the cancel.
  cancel_ = true;
  pause_ = true;
  // After a pause nothing is running, yet the partial file remains, and run will not come by to
  // remove it.
  if (!running_) remove_partial();
}

DownloadProgress DownloadState::progress() const {
  DownloadProgress p{
      running_.load(), downloaded_.load() / 1'000'000, total_.load() / 1'000'000, {}};
  const std::lock_guard lock(error_mutex_);
  p.error = error_;
  return p;
}

void DownloadState::remove_partial() {
  std::optional<fs::path> path;
  {
    const std::lock_guard lock(partial_mutex_);
    // Taking the path out makes a second call do nothing, and the lock is not held during the file
    // removal.
    path.swap(partial_);
  }
  if (!path) return;
  if (auto gone = fin_core::file_io::remove_file(*path); !gone && gone.error() != ENOENT) {
    const std::lock_guard lock(error_mutex_);
    error_ = fmt::format("Couldn't remove the unfinished download: {}",
                         fin_core::file_io::errno_text(gone.error()));
  }
}

}  // namespace fin_ai::manager
