// osprey_backup/files.hpp: backup files: their names, listing, the safe write of one backup
// (hidden partial file, size test, a rename that never replaces) and retention.
//
// Names carry this computer's id, so computers sharing one backup folder list and prune only
// their own copies: "{prefix}-backup-{stamp}[-{copy}].{computer}.{extension}", for example
// marlow-backup-2026-01-04-020000.3f9a1c2e.db and, for a second copy in that second,
// marlow-backup-2026-01-04-020000-2.3f9a1c2e.db. Without a computer id the names are
// "{prefix}-backup-{stamp}[-{copy}].{extension}"; such untagged names are listed and pruned
// with the tagged ones by every computer's naming.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "osprey_backup/local_time.hpp"

namespace osprey_backup {

class Naming {
 public:
  // Leading dots of the extension are dropped. `computer` is this computer's id, of which only
  // lower-case ASCII letters and digits are kept (so it can name nothing but a file); empty for
  // names without one.
  Naming(std::string prefix, std::string_view extension, std::string_view computer = {});

  const std::string& prefix() const { return prefix_; }
  const std::string& extension() const { return extension_; }
  const std::string& computer() const { return computer_; }

  // The name of copy `copy` of the moment `taken`; the short form for copy 1 or less.
  std::string file_name(const LocalDateTime& taken, std::uint32_t copy) const;
  // The moment of one of this naming's names, without a fraction; none for any other name.
  std::optional<LocalDateTime> parse(std::string_view name) const;
  // The copy number of one of this naming's names (1 for the short form).
  std::uint32_t copy_of(std::string_view name) const;

 private:
  std::optional<std::string_view> middle(std::string_view name) const;
  std::string prefix_;
  std::string extension_;
  std::string computer_;
};

// The copy number of "{prefix}-backup-{stamp}[-{copy}].{extension}": the one to five digits
// after the last "-" before the last ".", else 1.
std::uint32_t copy_number(std::string_view name);

struct BackupFile {
  std::filesystem::path path;
  std::string name;
  LocalDateTime taken;
  std::uint64_t bytes = 0;

  nlohmann::ordered_json json() const;  // {"path","name","taken","bytes"}
};

// This naming's regular files in `folder`, newest first (by stamp, then copy number). An
// unreadable folder lists as empty.
std::vector<BackupFile> list_backups(const std::filesystem::path& folder, const Naming& naming);

struct BackupOutcome {
  std::filesystem::path path;                 // the new file
  std::vector<std::filesystem::path> pruned;  // what retention removed
  std::uint64_t bytes = 0;
};

// The function that writes the snapshot: it must create the file at the path it is given.
using WriteBackup =
    std::function<tl::expected<void, std::string>(const std::filesystem::path& path)>;

class PendingBackup {
 public:
  // Makes the folder (missing folders 0700), picks the first free name for `now` and clears a
  // partial file left under it.
  [[nodiscard]] static tl::expected<PendingBackup, std::string> begin(
      const std::filesystem::path& folder, const Naming& naming, const LocalDateTime& now);

  const std::filesystem::path& partial_path() const { return partial_; }
  const std::filesystem::path& final_path() const { return final_; }

  // Checks the written file, makes it 0600 and renames it into place without replacing
  // anything (a name taken meanwhile moves it to the next copy number), then prunes this
  // naming's other copies down to keep − 1, so the new file always stays. On a failure no
  // partial file is left.
  [[nodiscard]] tl::expected<BackupOutcome, std::string> finish(
      const tl::expected<void, std::string>& written, std::uint32_t keep) &&;

 private:
  PendingBackup(std::filesystem::path folder, Naming naming, LocalDateTime taken,
                std::uint32_t copy);
  std::filesystem::path folder_;
  Naming naming_;
  LocalDateTime taken_;
  std::uint32_t copy_;
  std::filesystem::path final_;
  std::filesystem::path partial_;
};

// begin, write into the partial path, finish.
[[nodiscard]] tl::expected<BackupOutcome, std::string> run_backup(
    const std::filesystem::path& folder, const Naming& naming, const LocalDateTime& now,
    std::uint32_t keep, const WriteBackup& write);

// Removes what an interrupted backup of this naming, this computer's own names only, left in
// `folder`: the snapshot's temporary of the partial file, "..{file name}.partial.tmp", and its
// journal beside it (the same name and "-journal"). Answers what it removed. For the start,
// before any backup runs.
std::vector<std::filesystem::path> remove_interrupted(const std::filesystem::path& folder,
                                                      const Naming& naming);

// Deletes this naming's copies beyond the newest max(keep, 1) − 1 others than `kept`; answers
// what it deleted. A file that cannot be deleted stays, unreported.
std::vector<std::filesystem::path> prune(const std::filesystem::path& folder, const Naming& naming,
                                         std::uint32_t keep, const std::filesystem::path& kept);

}  // namespace osprey_backup
