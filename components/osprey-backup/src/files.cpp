// files.cpp: naming, listing, writing and pruning backup files.
#include "osprey_backup/files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "fin_core/atomic_file.hpp"
#include "fin_core/text.hpp"

namespace osprey_backup {

namespace fs = std::filesystem;

namespace {

bool ascii_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string os_error(int err) {
  return std::strerror(err);
}

}  // namespace

Naming::Naming(std::string prefix, std::string_view extension, std::string_view computer)
    : prefix_(std::move(prefix)) {
  while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  extension_ = std::string(extension);
  for (const char c : computer)
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) computer_ += c;
}

std::string Naming::file_name(const LocalDateTime& taken, std::uint32_t copy) const {
  std::string name = fmt::format("{}-backup-{}", prefix_, taken.stamp());
  if (copy > 1) name += fmt::format("-{}", copy);
  if (!computer_.empty()) name += "." + computer_;
  return name + "." + extension_;
}

std::optional<std::string_view> Naming::middle(std::string_view name) const {
  const std::string head = prefix_ + "-backup-";
  const auto between = [&](const std::string& tail) -> std::optional<std::string_view> {
    if (name.size() < head.size() + tail.size() || name.substr(0, head.size()) != head ||
        name.substr(name.size() - tail.size()) != tail)
      return std::nullopt;
    const std::string_view mid = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (mid.size() != 17 && !(mid.size() > 18 && mid[17] == '-' && ascii_digits(mid.substr(18))))
      return std::nullopt;
    return mid;
  };
  // A name without a computer id (an older copy, or one placed by hand) is every computer's.
  const std::string untagged = "." + extension_;
  if (computer_.empty()) return between(untagged);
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
  return copy_number(fmt::format("{}-backup-{}.{}", prefix_, *mid, extension_));
}

std::uint32_t copy_number(std::string_view name) {
  const auto dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const auto dash = stem.rfind('-');
  if (dash == std::string_view::npos || dash < 6) return 1;
  std::string_view n = stem.substr(dash + 1);
  if (n.empty() || n.size() > 5) return 1;
  if (n.front() == '+') n.remove_prefix(1);
  if (!ascii_digits(n)) return 1;
  std::uint32_t v = 0;
  for (const char c : n) v = v * 10 + static_cast<std::uint32_t>(c - '0');
  return v;
}

nlohmann::ordered_json BackupFile::json() const {
  nlohmann::ordered_json j;
  j["path"] = fin_core::text::valid_utf8(path.string());
  j["name"] = name;
  j["taken"] = taken.iso();
  j["bytes"] = bytes;
  return j;
}

std::vector<BackupFile> list_backups(const fs::path& folder, const Naming& naming) {
  struct Found {
    BackupFile file;
    std::uint32_t copy;
  };
  std::vector<Found> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (fin_core::text::valid_utf8(name) != name) continue;
    const auto taken = naming.parse(name);
    if (!taken) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    found.push_back(
        {{it->path(), name, *taken, static_cast<std::uint64_t>(st.st_size)}, naming.copy_of(name)});
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.file.taken != b.file.taken) return a.file.taken > b.file.taken;
    return a.copy > b.copy;
  });
  std::vector<BackupFile> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.file));
  return out;
}

namespace {

bool path_taken(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Renames `from` to `to` unless something is at `to`: EEXIST then.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link refuses an existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

void remove_quietly(const fs::path& p) {
  ::unlink(p.c_str());
}

}  // namespace

PendingBackup::PendingBackup(fs::path folder, Naming naming, LocalDateTime taken,
                             std::uint32_t copy)
    : folder_(std::move(folder)),
      naming_(std::move(naming)),
      taken_(taken),
      copy_(copy),
      final_(folder_ / naming_.file_name(taken_, copy_)),
      partial_(folder_ / ("." + naming_.file_name(taken_, copy_) + ".partial")) {}

tl::expected<PendingBackup, std::string> PendingBackup::begin(const fs::path& folder,
                                                              const Naming& naming,
                                                              const LocalDateTime& now) {
  if (const auto made = fin_core::create_private_folders(folder); !made)
    return tl::unexpected(fmt::format("Couldn't open the backup folder {}: {}",
                                      fin_core::text::valid_utf8(folder.string()), made.error()));
  const LocalDateTime taken{now.date, now.seconds, 0};
  std::uint32_t copy = 1;
  while (path_taken(folder / naming.file_name(taken, copy))) ++copy;
  PendingBackup pending(folder, naming, taken, copy);
  remove_quietly(pending.partial_);
  return pending;
}

tl::expected<BackupOutcome, std::string> PendingBackup::finish(
    const tl::expected<void, std::string>& written, std::uint32_t keep) && {
  const auto fail = [&](std::string message) -> tl::expected<BackupOutcome, std::string> {
    remove_quietly(partial_);
    return tl::unexpected(std::move(message));
  };
  if (!written) return fail(written.error());
  struct stat st {};
  if (::lstat(partial_.c_str(), &st) != 0)
    return fail(fmt::format("The backup wasn't written: {}", os_error(errno)));
  if (st.st_size == 0) return fail("The backup came out empty.");
  if (::chmod(partial_.c_str(), 0600) != 0)
    return fail(fmt::format("Couldn't save the backup: {}", os_error(errno)));
  for (;;) {
    const int err = rename_no_replace(partial_, final_);
    if (err == 0) break;
    if (err != EEXIST) return fail(fmt::format("Couldn't save the backup: {}", os_error(err)));
    final_ = folder_ / naming_.file_name(taken_, ++copy_);  // another copy took the name meanwhile
  }
  BackupOutcome outcome{final_, prune(folder_, naming_, keep, final_),
                        static_cast<std::uint64_t>(st.st_size)};
  return outcome;
}

tl::expected<BackupOutcome, std::string> run_backup(const fs::path& folder, const Naming& naming,
                                                    const LocalDateTime& now, std::uint32_t keep,
                                                    const WriteBackup& write) {
  auto pending = PendingBackup::begin(folder, naming, now);
  if (!pending) return tl::unexpected(pending.error());
  const auto written = write(pending->partial_path());
  return std::move(*pending).finish(written, keep);
}

std::vector<fs::path> prune(const fs::path& folder, const Naming& naming, std::uint32_t keep,
                            const fs::path& kept) {
  std::vector<fs::path> removed;
  std::uint32_t others_kept = 0;
  const std::uint32_t room = std::max<std::uint32_t>(keep, 1) - 1;
  for (const auto& file : list_backups(folder, naming)) {
    if (file.path == kept) continue;
    if (others_kept < room) {
      ++others_kept;
      continue;
    }
    if (::unlink(file.path.c_str()) == 0) removed.push_back(file.path);
  }
  return removed;
}

std::vector<fs::path> remove_interrupted(const fs::path& folder, const Naming& naming) {
  constexpr std::string_view kHead = "..";
  constexpr std::string_view kTail = ".partial.tmp";
  // The engine's rollback journal of the temporary, which a snapshot killed midway leaves too.
  constexpr std::string_view kJournal = "-journal";
  std::vector<fs::path> removed;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::string_view temporary = name;
    if (temporary.ends_with(kJournal)) temporary.remove_suffix(kJournal.size());
    if (temporary.size() <= kHead.size() + kTail.size() || !temporary.starts_with(kHead) ||
        !temporary.ends_with(kTail))
      continue;
    const std::string_view final_name =
        temporary.substr(kHead.size(), temporary.size() - kHead.size() - kTail.size());
    // Only a name this naming would write: another computer's copies in a shared folder, and
    // names without an id, may be another process's backup under way.
    const auto taken = naming.parse(final_name);
    if (!taken || naming.file_name(*taken, naming.copy_of(final_name)) != final_name) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(it->path().c_str()) == 0) removed.push_back(it->path());
  }
  return removed;
}

}  // namespace osprey_backup
