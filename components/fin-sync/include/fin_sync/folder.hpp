// fin_sync/folder.hpp: the shared household folder, the only code that knows its layout.
//
//   <root>/invite.mci                    the current invite
//   <root>/devices/<device id>/          one folder per device, written only by that device
//       000012.mch                       change file 12 (at least six digits)
//       snap-000040.mch                  snapshot 40
//       join.mcj                         the answer to an invite
//
// Another device or the cloud service may look at any moment, so every file is written under a
// hidden temporary name and takes its final name by one rename: a reader sees no file or the
// whole file. Hidden names and names that are not exactly as written here are never listed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/file_io.hpp"

namespace fin_sync::folder {

inline constexpr std::string_view kInviteFile = "invite.mci";
inline constexpr std::string_view kJoinFile = "join.mcj";

// The most each kind of file can take; anyone who can write into the folder could put a larger
// one there, and it is refused by name before it is read. A change file or snapshot holds at
// most a gibibyte of packed text with its frame; an invite or a join answer a few hundred bytes.
inline constexpr std::size_t kMaxChangeFileBytes = (std::size_t{1} << 30) + (std::size_t{2} << 20);
inline constexpr std::size_t kMaxPairingFileBytes = std::size_t{64} << 10;

// A file system error, or one of the two made here.
class FolderError {
 public:
  enum class Kind { InvalidInput, AlreadyExists, NotFound, Other };
  static FolderError bad_device();         // InvalidInput "bad device id"
  static FolderError number_used();        // AlreadyExists "file number already used"
  static FolderError os(int errno_value);  // the system's description; ENOENT is NotFound
  static FolderError not_regular(std::string_view name);  // "{name} is not a regular file"
  // "{name} is larger than a household file can be"
  static FolderError too_large(std::string_view name);
  // Other: a file that is this computer's own store under another name
  static FolderError store_file();
  // Other: a file whose head does not pass its reader's check, with the check's reason
  static FolderError refused(std::string_view why);

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  bool operator==(const FolderError&) const = default;

 private:
  FolderError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

template <class T>
using Result = tl::expected<T, FolderError>;

// What a file's first bytes must show before the rest of it is read: how many are looked at,
// and whether they, with the file's size, may begin a file of the kind asked for. A file whose
// head does not is refused with `refusal` (kind Other) after only its head was read.
struct HeadCheck {
  std::size_t bytes = 0;
  bool (*passes)(std::string_view head, std::uint64_t size) = nullptr;
  std::string_view refusal;
};

// What tells one version of a file from another without reading it.
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t inode = 0;
  std::int64_t changed_ns = 0;   // contents
  std::int64_t recorded_ns = 0;  // the file's record, renames included
  bool operator==(const FileStamp&) const = default;
};

struct Snapshot {
  std::uint64_t seq = 0;
  std::string bytes;
};

class Folder {
 public:
  explicit Folder(std::filesystem::path root) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }

  // root/devices/<id>, or "bad device id". Every per-device operation starts here.
  Result<std::filesystem::path> device_dir(std::string_view device) const;

  // Publishes change file `seq`, creating the device folder as needed. It never replaces: a
  // name already taken gives "file number already used", before and at the final rename.
  Result<std::filesystem::path> write(std::string_view device, std::uint64_t seq,
                                      std::string_view bytes) const;
  Result<std::string> read(std::string_view device, std::uint64_t seq,
                           const HeadCheck* head = nullptr) const;
  // The device's change file numbers, ascending; empty when its folder is missing or unlistable.
  Result<std::vector<std::uint64_t>> seqs(std::string_view device) const;
  // Removes the change files numbered up to `upto`, oldest first; answers how many.
  Result<std::uint64_t> remove_upto(std::string_view device, std::uint64_t upto) const;

  // Writes snapshot `seq` (replacing one of that number), then removes the older snapshots.
  Result<void> write_snapshot(std::string_view device, std::uint64_t seq,
                              std::string_view bytes) const;
  // The highest-numbered snapshot with its bytes; none when there is none.
  Result<std::optional<Snapshot>> latest_snapshot(std::string_view device) const;
  // Its number only, from the listing: a cycle need not read a snapshot it will not apply.
  Result<std::optional<std::uint64_t>> latest_snapshot_seq(std::string_view device) const;
  Result<std::string> read_snapshot(std::string_view device, std::uint64_t seq,
                                    const HeadCheck* head = nullptr) const;
  // The stamp of change file or snapshot `seq`, the file itself and not a link to one; none
  // when it can't be looked at.
  std::optional<FileStamp> stamp(std::string_view device, std::uint64_t seq, bool snapshot) const;

  // A file of a fixed name in the device's folder, replaced whole; no data sync.
  // REQUIRES: `name` is a plain file name of the program's own (kJoinFile).
  Result<void> write_named(std::string_view device, std::string_view name,
                           std::string_view bytes) const;
  Result<std::string> read_named(std::string_view device, std::string_view name) const;

  // The ids of the device folders (links to folders count), sorted; never an error.
  std::vector<std::string> devices() const;
  // Whether root/devices/<id> is a folder (links followed); false for an invalid id.
  bool has_device(std::string_view device) const;
  // Removes the device's folder with everything in it; a link in its place is removed itself
  // and never followed, nor is any link inside. Answers false when there was nothing to remove.
  Result<bool> remove_device(std::string_view device) const;

  // root/invite.mci, written under a temporary name and renamed into place, replacing the last.
  Result<void> write_invite(std::string_view bytes) const;
  // Removes root/invite.mci; a missing file is NotFound.
  Result<void> remove_invite() const;

 private:
  // The device's folder where its path leads now (a link to a folder counts), made with `create`.
  Result<fin_core::file_io::Fd> open_device(std::string_view device, bool create) const;
  std::filesystem::path root_;
};

// 1 to 32 bytes, each 0-9 or a-f.
bool valid_device(std::string_view text);
// "000012.mch"; "1234567.mch".
std::string change_name(std::uint64_t seq);
// "snap-000040.mch".
std::string snapshot_name(std::uint64_t seq);
// The number of a change file name exactly as `change_name` writes it, or none.
std::optional<std::uint64_t> change_seq(std::string_view name);
// The number of a snapshot name exactly as `snapshot_name` writes it, or none.
std::optional<std::uint64_t> snap_seq(std::string_view name);
// The whole file, or its error (a missing file is NotFound). Only a regular file of at most
// `limit` bytes is read: a link, a named pipe (which would block the reader for good) or
// anything else is refused without waiting, and so is a larger file, and with `head` one whose
// head does not pass it.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit,
                              const HeadCheck* head = nullptr);

}  // namespace fin_sync::folder
