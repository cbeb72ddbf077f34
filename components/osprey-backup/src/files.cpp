// files.cpp: naming, listing, writing and pruning backup files, through the backup folder opened
// with no link followed.
#include "osprey_backup/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "fin_core/text.hpp"

namespace osprey_backup {

namespace fs = std::filesystem;

namespace {

// Empty text is refused, so a dash with nothing after it never passes for a copy number.
bool ascii_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Naming::Naming(std::string prefix, std::string_view extension, std::string_view computer)
    : prefix_(std::move(prefix)) {
  while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  extension_ = std::string(extension);
  // Upper-case letters are dropped, not lowered: "3F9a" becomes "39a"... an id with nothing left
  // behaves as no id at all.
  for (const char c : computer)
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) computer_ += c;
}

std::string Naming::file_name(const LocalDateTime& taken, std::uint32_t copy) const {
  std::string name = fmt::format("{}-backup-{}", prefix_, taken.stamp());
  if (copy > 1) name += fmt::format("-{}", copy);
  if (!computer_.empty()) name += "." + computer_;
  return name + "." + extension_;
}

// Cuts out the "{stamp}[-{copy}]" part, which parse and copy_of both build on. The view points
// into `name`, so it must not outlive that text.
std::optional<std::string_view> Naming::middle(std::string_view name) const {
  const std::string head = prefix_ + "-backup-";
  const auto between = [&](const std::string& tail) -> std::optional<std::string_view> {
    // The length test comes first: it keeps head and tail from overlapping and the subtraction
    // below from wrapping round.
    if (name.size() < head.size() + tail.size() || name.substr(0, head.size()) != head ||
        name.substr(name.size() - tail.size()) != tail)
      return std::nullopt;
    const std::string_view mid = name.substr(head.size(), name.size() - head.size() - tail.size());
    // A stamp such as 2026-01-04-020000 is 17 characters, so a copy number needs a dash at index
    // 17 and at least one digit from 18. Only the shape is checked here; parse checks the date.
    if (mid.size() != 17 && !(mid.size() > 18 && mid[17] == '-' && ascii_digits(mid.substr(18))))
      return std::nullopt;
    return mid;
  };
  // A name without a computer id (an older copy, or one placed by hand) is every computer's.
  const std::string untagged = "." + extension_;
  if (computer_.empty()) return between(untagged);
  // Another computer's name also ends in the untagged tail, but its middle, such as
  // "2026-01-04-020000.9b", has a dot at index 17 and is refused by `between`.
  if (auto mid = between("." + computer_ + untagged)) return mid;
  return between(untagged);
}

std::optional<LocalDateTime> Naming::parse(std::string_view name) const {
  const auto mid = middle(name);
  if (!mid) return std::nullopt;
  return LocalDateTime::parse_stamp(mid->substr(0, 17));
}

std::uint32_t Naming::copy_of(std::string_view name) const {
  const auto mid = middle(name);
  if (!mid) return 1;
  // The name is rebuilt without the computer id because copy_number reads up to the last dot. With
  // the id left in, "-2.3f9a1c2e.db" would yield "2.3f9a1c2e" as the number and fall back to 1.
  return copy_number(fmt::format("{}-backup-{}.{}", prefix_, *mid, extension_));
}

std::uint32_t copy_number(std::string_view name) {
  const auto dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const auto dash = stem.rfind('-');
  if (dash == std::string_view::npos || dash < 6) return 1;
  std::string_view n = stem.substr(dash + 1);
  // The limit of five tells a copy number from the time of day: in the short form the last dash is
  // followed by six digits, such as "020000", and the answer is 1. It also keeps the sum below at
  // 99,999 or less.
  if (n.empty() || n.size() > 5) return 1;
  if (n.front() == '+') n.remove_prefix(1);
  if (!ascii_digits(n)) return 1;
  std::uint32_t v = 0;
  for (const char c : n) v = v * 10 + static_cast<std::uint32_t>(c - '0');
  return v;
}

nlohmann::ordered_json BackupFile::json() const {
  nlohmann::ordered_json j;
  // nlohmann's dump throws on invalid UTF-8 by default, so the path is made valid first. The name
  // needs no such step when it comes from list_at, which skips invalid ones.
  j["path"] = fin_core::text::valid_utf8(path.string());
  j["name"] = name;
  j["taken"] = taken.iso();
  j["bytes"] = bytes;
  return j;
}

namespace {

namespace io = fin_core::file_io;

// This naming's regular files in the open folder, newest first.
std::vector<BackupFile> list_at(int dir, const fs::path& folder, const Naming& naming) {
  // Carries the copy number beside the file for the sort, since BackupFile has no field for it.
  struct Found {
    BackupFile file;
    std::uint32_t copy;
  };
  std::vector<Found> found;
  const auto listed = io::entries(dir);
  if (!listed) return {};
  for (const auto& entry : *listed) {
    const std::string& name = entry.name;
    if (entry.type != fs::file_type::regular || fin_core::text::valid_utf8(name) != name) continue;
    const auto taken = naming.parse(name);
    if (!taken) continue;
    struct stat st {};
    // Looks the name up again through the open folder, as the entry may have changed since it was
    // listed. A link is reported as a link and so skipped, and the size comes from this same
    // lookup.
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    found.push_back({{folder / name, name, *taken, static_cast<std::uint64_t>(st.st_size)},
                     naming.copy_of(name)});
  }
  // Copies of one second share a stamp, so the higher copy number counts as newer. A tagged and an
  // untagged name equal in both keep their listing order.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.file.taken != b.file.taken) return a.file.taken > b.file.taken;
    return a.copy > b.copy;
  });
  std::vector<BackupFile> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.file));
  return out;
}

// With keep 3 and a list of new, A, B, C, D, `room` is 2: A and B stay, C and D go. A keep of 0
// acts as 1, leaving just `kept`.
std::vector<fs::path> prune_at(int dir, const fs::path& folder, const Naming& naming,
                               std::uint32_t keep, const fs::path& kept) {
  std::vector<fs::path> removed;
  std::uint32_t others_kept = 0;
  const std::uint32_t room = std::max<std::uint32_t>(keep, 1) - 1;
  for (const auto& file : list_at(dir, folder, naming)) {
    // Uses up no room, wherever it stands in the list. The comparison is by path, so `kept` must
    // be spelled with the same `folder` that list_at joins to the names.
    if (file.path == kept) continue;
    if (others_kept < room) {
      ++others_kept;
      continue;
    }
    if (io::remove_at(dir, file.name)) removed.push_back(file.path);
  }
  return removed;
}

// A link counts as taken even when its target is missing. A failed lookup reads as free, which
// makes the answer a first guess; place_as settles the name in finish.
bool name_taken(int dir, const std::string& name) {
  struct stat st {};
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string folder_error(const fs::path& folder, int error) {
  // ELOOP is what an open that follows no links reports on meeting one, so it gets the advice to
  // choose the folder again.
  if (error == ELOOP) return std::string(kFolderLink);
  return fmt::format("Couldn't open the backup folder {}: {}",
                     fin_core::text::valid_utf8(folder.string()), io::errno_text(error));
}

// The leading dot and the ending keep an unfinished file of a prefix like "marlow" out of
// Naming::parse, and so out of listing and retention. remove_interrupted looks for this same form.
std::string partial_name(const std::string& final_name) {
  return "." + final_name + ".partial";
}

}  // namespace

std::vector<BackupFile> list_backups(const fs::path& folder, const Naming& naming) {
  const auto dir = io::open_folder_no_links(folder);
  if (!dir) return {};
  return list_at(dir->get(), folder, naming);
}

// The last two members are built from the members, not the parameters, which have been moved from
// by then. This relies on folder_, naming_, taken_ and copy_ being declared before them.
PendingBackup::PendingBackup(fs::path folder, io::Fd dir, Naming naming, LocalDateTime taken,
                             std::uint32_t copy)
    : folder_(std::move(folder)),
      dir_(std::move(dir)),
      naming_(std::move(naming)),
      taken_(taken),
      copy_(copy),
      final_(folder_ / naming_.file_name(taken_, copy_)),
      partial_(folder_ / partial_name(naming_.file_name(taken_, copy_))) {}

tl::expected<PendingBackup, std::string> PendingBackup::begin(const fs::path& folder,
                                                              const Naming& naming,
                                                              const LocalDateTime& now) {
  auto dir = io::open_folder_no_links(folder, true, 0700);
  if (!dir) return tl::unexpected(folder_error(folder, dir.error()));
  // The fraction is dropped because stamps hold whole seconds; two backups in one second are told
  // apart by copy number.
  const LocalDateTime taken{now.date, now.seconds, 0};
  std::uint32_t copy = 1;
  while (name_taken(dir->get(), naming.file_name(taken, copy))) ++copy;
  // The descriptor now belongs to `pending`, so the steps below use pending.dir_ and no longer
  // `dir`.
  PendingBackup pending(folder, std::move(*dir), naming, taken, copy);
  const std::string partial = partial_name(naming.file_name(taken, copy));
  (void)io::remove_at(pending.dir_.get(), partial);  // left by a crash, or put there: never opened
  auto file = fin_core::NewFile::make(pending.dir_.get(), partial);
  if (!file)
    return tl::unexpected(
        fmt::format("Couldn't save the backup: {}", io::errno_text(file.error())));
  pending.file_.emplace(std::move(*file));
  return pending;
}

// An error is only returned here, with the partial file still in place. The result must go on to
// finish, which does the clean-up.
tl::expected<void, std::string> PendingBackup::write(const WriteBackup& write) {
  return write([this](std::string_view piece) -> tl::expected<void, std::string> {
    if (auto done = file_->write(piece); !done)
      return tl::unexpected(fmt::format("Couldn't save the backup: {}", done.error()));
    return {};
  });
}

// Takes the object as an rvalue because it can be finished once. The order matters: data is
// flushed and checked before it gets a backup's name, and older copies go only after that name is
// in place.
tl::expected<BackupOutcome, std::string> PendingBackup::finish(
    const tl::expected<void, std::string>& written, std::uint32_t keep) && {
  const auto fail = [&](std::string message) -> tl::expected<BackupOutcome, std::string> {
    file_->discard();
    return tl::unexpected(std::move(message));
  };
  if (!written) return fail(written.error());
  const auto size = file_->flush();
  if (!size) return fail(fmt::format("Couldn't save the backup: {}", io::errno_text(size.error())));
  // Stopping here keeps an empty file from pushing a good older copy out through retention.
  if (*size == 0) return fail("The backup came out empty.");
  if (!file_->named(file_->name())) return fail(std::string(io::kReplacedText));
  for (;;) {
    const auto placed = file_->place_as(final_.filename().string());
    // There are three results: true when named, false when the name is taken, and an error that
    // ends the backup.
    if (!placed) {
      if (placed.error() == io::kReplaced) return fail(std::string(io::kReplacedText));
      return fail(fmt::format("Couldn't save the backup: {}", io::errno_text(placed.error())));
    }
    if (*placed) break;
    // If copy 1 was free in begin but has appeared since, this moves on to "-2" and tries again.
    // final_ has to follow, as the outcome and the pruning below both use it.
    final_ = folder_ / naming_.file_name(taken_, ++copy_);  // another copy took the name meanwhile
  }
  // Passing final_ as the file to keep protects the new backup even if the clock was set back and
  // its stamp sorts as the oldest.
  BackupOutcome outcome{final_, prune_at(dir_.get(), folder_, naming_, keep, final_), *size};
  return outcome;
}

tl::expected<BackupOutcome, std::string> run_backup(const fs::path& folder, const Naming& naming,
                                                    const LocalDateTime& now, std::uint32_t keep,
                                                    const WriteBackup& write) {
  auto pending = PendingBackup::begin(folder, naming, now);
  if (!pending) return tl::unexpected(pending.error());
  const auto written = pending->write(write);
  // Runs after a failed write too, so that the partial file is discarded and the write's own
  // message is returned.
  return std::move(*pending).finish(written, keep);
}

std::vector<fs::path> prune(const fs::path& folder, const Naming& naming, std::uint32_t keep,
                            const fs::path& kept) {
  const auto dir = io::open_folder_no_links(folder);
  if (!dir) return {};
  return prune_at(dir->get(), folder, naming, keep, kept);
}

std::vector<fs::path> remove_interrupted(const fs::path& folder, const Naming& naming) {
  // What earlier versions left: the snapshot's temporary of the partial file and the engine's
  // rollback journal of it.
  constexpr std::string_view kOldHead = "..";
  constexpr std::string_view kOldTail = ".partial.tmp";
  constexpr std::string_view kJournal = "-journal";
  constexpr std::string_view kHead = ".";
  constexpr std::string_view kTail = ".partial";
  std::vector<fs::path> removed;
  // Opened without the creating arguments begin uses, so a missing folder is not made here.
  const auto dir = io::open_folder_no_links(folder);
  if (!dir) return removed;
  const auto listed = io::entries(dir->get());
  if (!listed) return removed;
  const auto between = [](std::string_view name, std::string_view head,
                          std::string_view tail) -> std::optional<std::string_view> {
    // `<=` also refuses a name with nothing between head and tail.
    if (name.size() <= head.size() + tail.size() || !name.starts_with(head) ||
        !name.ends_with(tail))
      return std::nullopt;
    return name.substr(head.size(), name.size() - head.size() - tail.size());
  };
  for (const auto& entry : *listed) {
    if (entry.type != fs::file_type::regular) continue;
    std::string_view old = entry.name;
    // Taking off the journal ending first lets one pattern cover the old temporary and its
    // journal. The current form below is matched against the untouched entry name, so it gets no
    // journal variant.
    if (old.ends_with(kJournal)) old.remove_suffix(kJournal.size());
    auto final_name = between(old, kOldHead, kOldTail);
    if (!final_name) final_name = between(entry.name, kHead, kTail);
    if (!final_name) continue;
    // Only a name this naming would write: another computer's copies in a shared folder, and
    // names without an id, may be another process's backup under way.
    const auto taken = naming.parse(*final_name);
    // Parsing alone would accept an untagged name. Writing the name out again adds this computer's
    // id, so "marlow-backup-2026-01-04-020000.db" comes back different and is left alone, as is a
    // copy written "-02".
    if (!taken || naming.file_name(*taken, naming.copy_of(*final_name)) != *final_name) continue;
    if (io::remove_at(dir->get(), entry.name)) removed.push_back(folder / entry.name);
  }
  return removed;
}

}  // namespace osprey_backup
