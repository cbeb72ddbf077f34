// osprey_backup/files.hpp: backup files: their names, listing, the safe write of one backup
// (a hidden partial file made new, a size test, a name that never replaces) and retention, all
// through the backup folder opened with no link followed.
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

#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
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

// A backup folder chosen before it was resolved, since reached through a link.
inline constexpr std::string_view kFolderLink =
    "The backup folder is reached through a link, so Marlow leaves it alone. Choose the backup "
    "folder again to use the folder the link leads to.";

// This naming's regular files in `folder`, newest first (by stamp, then copy number). The folder
// is opened with no link followed at any step; an unreadable folder lists as empty.
std::vector<BackupFile> list_backups(const std::filesystem::path& folder, const Naming& naming);

struct BackupOutcome {
  std::filesystem::path path;                 // the new file
  std::vector<std::filesystem::path> pruned;  // what retention removed
  std::uint64_t bytes = 0;
};

// The function that writes the snapshot: it hands the snapshot's bytes to `put` a piece at a
// time.
using WriteBackup = fin_core::WriteContent;

// One backup into a folder others may write (a shared folder, a drive): the folder is opened with
// no link followed at any step, and the backup is a file made new there and written, flushed and
// checked through the one descriptor it was made with. Nothing put in the folder meanwhile (a
// link to the books, a named pipe, another file at either name) is opened, waited on, renamed or
// recorded as the backup.
class PendingBackup {
 public:
  // Opens the folder (missing folders made 0700), picks the first free name for `now`, clears a
  // partial file left under it and makes the partial file, mode 0600.
  [[nodiscard]] static tl::expected<PendingBackup, std::string> begin(
      const std::filesystem::path& folder, const Naming& naming, const LocalDateTime& now);

  const std::filesystem::path& partial_path() const { return partial_; }
  const std::filesystem::path& final_path() const { return final_; }

  // Writes the backup's bytes into the partial file; the first error of a write or of `write`.
  [[nodiscard]] tl::expected<void, std::string> write(const WriteBackup& write);

  // Flushes the written file and checks it: not empty, and still at its partial name (a regular
  // file of the device and inode it was made as; anything else there is refused with
  // fin_core::file_io::kReplacedText and left alone). Then names it without replacing anything
  // (a name taken meanwhile moves it to the next copy number) and prunes this naming's other
  // copies down to keep − 1, so the new file always stays. On a failure the partial file goes.
  [[nodiscard]] tl::expected<BackupOutcome, std::string> finish(
      const tl::expected<void, std::string>& written, std::uint32_t keep) &&;

 private:
  PendingBackup(std::filesystem::path folder, fin_core::file_io::Fd dir, Naming naming,
                LocalDateTime taken, std::uint32_t copy);
  std::filesystem::path folder_;
  fin_core::file_io::Fd dir_;
  Naming naming_;
  LocalDateTime taken_;
  std::uint32_t copy_;
  std::filesystem::path final_;
  std::filesystem::path partial_;
  std::optional<fin_core::NewFile> file_;  // made by begin, in dir_
};

// begin, write, finish.
[[nodiscard]] tl::expected<BackupOutcome, std::string> run_backup(
    const std::filesystem::path& folder, const Naming& naming, const LocalDateTime& now,
    std::uint32_t keep, const WriteBackup& write);

// Removes what an interrupted backup of this naming, this computer's own names only, left in
// `folder`: the partial file ".{file name}.partial", and what earlier versions left, the
// snapshot's temporary "..{file name}.partial.tmp" and its journal beside it (the same name and
// "-journal"). Only regular files go; answers what it removed. For the start, before any backup
// runs.
std::vector<std::filesystem::path> remove_interrupted(const std::filesystem::path& folder,
                                                      const Naming& naming);

// Deletes this naming's copies beyond the newest max(keep, 1) − 1 others than `kept`; answers
// what it deleted. A file that cannot be deleted stays, unreported.
std::vector<std::filesystem::path> prune(const std::filesystem::path& folder, const Naming& naming,
                                         std::uint32_t keep, const std::filesystem::path& kept);

}  // namespace osprey_backup
