// atomic_file.cpp: the bytes go to a hidden temporary beside the target and are synced; then a
// rename puts it in place (replacing the target, or refusing an existing one), or a link creates
// it under the first free name. The folder is synced last.
#include "fin_core/atomic_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>

#include "fin_core/file_io.hpp"

namespace fin_core {

namespace {

std::atomic<int> fail_step{-1};
std::atomic<int> fail_countdown{0};

// True when the test hook says this occurrence of `step` must fail.
bool injected(FileStep step) {
  if (fail_step.load() != static_cast<int>(step)) return false;
  return fail_countdown.fetch_sub(1) == 1;
}

std::error_code os_error(int err) {
  return {err, std::system_category()};
}

std::string os_text(int err) {
  return os_error(err).message();
}

std::string random_hex() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  return suffix;
}

std::string temp_name(const std::filesystem::path& target) {
  return "." + target.filename().string() + ".tmp-" + random_hex();
}

constexpr std::size_t kHexDigits = 16;

bool hex_digits(std::string_view text) {
  return text.size() == kHexDigits &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// One of the two temporary names below: ".marlow-{hex}.tmp" or ".{target}.tmp-{hex}".
bool temporary_name(std::string_view name) {
  constexpr std::string_view kNew = ".marlow-";
  constexpr std::string_view kNewEnd = ".tmp";
  if (name.size() == kNew.size() + kHexDigits + kNewEnd.size() && name.starts_with(kNew) &&
      name.ends_with(kNewEnd) && hex_digits(name.substr(kNew.size(), kHexDigits)))
    return true;
  constexpr std::string_view kReplaced = ".tmp-";
  return name.size() > 1 + kReplaced.size() + kHexDigits && name.front() == '.' &&
         name.substr(name.size() - kHexDigits - kReplaced.size(), kReplaced.size()) == kReplaced &&
         hex_digits(name.substr(name.size() - kHexDigits));
}

// Writes all of `bytes` to `fd`, then syncs it when `sync`; 0 or the errno of the step that
// failed. Large contents go in pieces, so each piece is a step the tests can fail.
int fill(int fd, std::string_view bytes, bool sync) {
  constexpr std::size_t piece = std::size_t{1} << 20;
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (injected(FileStep::Write)) return EIO;
    const ssize_t n = ::write(fd, bytes.data() + done, std::min(piece, bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!sync) return 0;
  if (injected(FileStep::Fsync)) return EIO;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

using file_io::Fd;

bool exists_here(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Gives `temp` the name `target` unless something already has it; errno on failure.
int rename_no_replace(const std::filesystem::path& temp, const std::filesystem::path& target) {
  int r = injected(FileStep::NoReplaceRename)
              ? (errno = EINVAL, -1)
              : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (r == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // No such rename on this file system: a hard link never replaces either.
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // Nor hard links (FAT, some network shares): only this program writes the name, so a last
  // look before the rename is all that is left.
  if (exists_here(target)) return EEXIST;
  return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

}  // namespace

void sync_folder(const std::filesystem::path& folder) {
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

void fail_file_step_for_tests(FileStep step, int nth) {
  fail_step.store(nth > 0 ? static_cast<int>(step) : -1);
  fail_countdown.store(nth);
}

tl::expected<void, std::error_code> write_file_atomic(const std::filesystem::path& target,
                                                      std::string_view bytes,
                                                      const AtomicWrite& how) {
  if (!how.replace && exists_here(target)) return tl::unexpected(os_error(EEXIST));
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const auto temp = folder / temp_name(target);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        static_cast<mode_t>(how.perms) & 07777);
  if (fd < 0) return tl::unexpected(os_error(errno));
  if (const int err = fill(fd, bytes, how.sync); err != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    return tl::unexpected(os_error(err));
  }
  // Keep the target's permissions when replacing it.
  struct stat st {};
  if (how.replace && ::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return tl::unexpected(os_error(err));
  }
  int err = 0;
  if (injected(FileStep::Rename))
    err = EIO;
  else if (how.replace)
    err = ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
  else
    err = rename_no_replace(temp, target);
  if (err != 0) {
    ::unlink(temp.c_str());
    return tl::unexpected(os_error(err));
  }
  if (how.sync) sync_folder(folder);
  return {};
}

tl::expected<void, std::string> write_atomic(const std::filesystem::path& target,
                                             std::string_view bytes) {
  return write_file_atomic(target, bytes, AtomicWrite{}).map_error([](const std::error_code& e) {
    return e.message();
  });
}

namespace {

// Writes the content to a new hidden file in the open folder `dir`, synced; its name, or the
// error (the operating system's description, or the writer's own error as it is). Not named
// after the target, so a long name cannot make the temporary's name too long.
tl::expected<std::string, std::string> write_temp_at(int dir, const WriteContent& content) {
  std::string temp = ".marlow-" + random_hex() + ".tmp";  // as temporary_name reads it
  const int fd =
      ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return tl::unexpected(os_text(errno));
  int err = 0;
  auto written = content([&](std::string_view piece) -> tl::expected<void, std::string> {
    if (const int e = fill(fd, piece, false); e != 0) {
      err = e;
      return tl::unexpected(os_text(e));
    }
    return {};
  });
  if (written && err == 0) err = fill(fd, {}, true);
  if (::close(fd) != 0 && written && err == 0) err = errno;
  if (!written) {
    ::unlinkat(dir, temp.c_str(), 0);
    return tl::unexpected(std::move(written.error()));
  }
  if (err != 0) {
    ::unlinkat(dir, temp.c_str(), 0);
    return tl::unexpected(os_text(err));
  }
  return temp;
}

// Gives the temporary the name `name` by a link, which never replaces what is at its new name
// nor follows a link found there; 0, EEXIST with the temporary kept, or the errno of a failure
// that removed both.
int link_temp_at(int dir, const std::string& temp, const std::string& name) {
  const int linked = injected(FileStep::Link) ? (errno = EIO, -1)
                                              : ::linkat(dir, temp.c_str(), dir, name.c_str(), 0);
  if (linked != 0) {
    const int err = errno;
    if (err != EEXIST) ::unlinkat(dir, temp.c_str(), 0);
    return err;
  }
  if (::unlinkat(dir, temp.c_str(), 0) != 0) {
    const int err = errno;
    ::unlinkat(dir, name.c_str(), 0);
    ::unlinkat(dir, temp.c_str(), 0);
    return err;
  }
  ::fsync(dir);
  return 0;
}

}  // namespace

tl::expected<bool, std::string> create_at(int dir, std::string_view name, std::string_view bytes) {
  const std::string target(name);
  if (!file_io::single_component(target)) return tl::unexpected(os_text(EINVAL));
  auto temp = write_temp_at(dir, [&](const PutPiece& put) { return put(bytes); });
  if (!temp) return tl::unexpected(std::move(temp.error()));
  const int err = link_temp_at(dir, *temp, target);
  if (err == EEXIST) {
    ::unlinkat(dir, temp->c_str(), 0);
    return false;
  }
  if (err != 0) return tl::unexpected(os_text(err));
  return true;
}

tl::expected<std::filesystem::path, std::string> write_new(const std::filesystem::path& folder,
                                                           const CandidateName& name,
                                                           std::string_view bytes) {
  return write_new(folder, name, [&](const PutPiece& put) { return put(bytes); });
}

tl::expected<std::filesystem::path, std::string> write_new(const std::filesystem::path& folder,
                                                           const CandidateName& name,
                                                           const WriteContent& content) {
  std::string candidate = name(1);
  if (!file_io::single_component(candidate)) return tl::unexpected(os_text(EINVAL));
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return tl::unexpected(os_text(errno));
  auto temp = write_temp_at(dir.get(), content);
  if (!temp) return tl::unexpected(std::move(temp.error()));
  for (std::uint64_t n = 2;; ++n) {
    const int err = link_temp_at(dir.get(), *temp, candidate);
    if (err == 0) return folder / candidate;
    if (err != EEXIST) return tl::unexpected(os_text(err));
    candidate = name(n);
    if (!file_io::single_component(candidate)) {
      ::unlinkat(dir.get(), temp->c_str(), 0);
      return tl::unexpected(os_text(EINVAL));
    }
  }
}

tl::expected<void, std::error_code> sync_file(const std::filesystem::path& path) {
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return tl::unexpected(os_error(errno));
  if (injected(FileStep::Fsync)) return tl::unexpected(os_error(EIO));
  if (::fsync(fd.get()) != 0) return tl::unexpected(os_error(errno));
  return {};
}

tl::expected<void, std::error_code> rename_durably(const std::filesystem::path& from,
                                                   const std::filesystem::path& to) {
  if (injected(FileStep::Rename)) return tl::unexpected(os_error(EIO));
  if (::rename(from.c_str(), to.c_str()) != 0) return tl::unexpected(os_error(errno));
  // The rename is done; a folder that cannot be synced does not undo it.
  sync_folder(to.has_parent_path() ? to.parent_path() : std::filesystem::path("."));
  return {};
}

void keep_private(const std::filesystem::path& path,
                  std::initializer_list<std::string_view> suffixes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::close(fd);
  const auto restrict = [](const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    if ((info.st_mode & 077) != 0) (void)::chmod(file.c_str(), info.st_mode & 0700);
  };
  restrict(path);
  for (const auto suffix : suffixes) restrict(path.native() + std::string(suffix));
}

tl::expected<void, std::string> create_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(built.c_str(), 0700) == 0) continue;
    const int err = errno;
    if (err != EEXIST) return tl::unexpected(os_text(err));
    struct stat st {};
    if (::stat(built.c_str(), &st) != 0) return tl::unexpected(os_text(errno));
    if (!S_ISDIR(st.st_mode)) return tl::unexpected(os_text(ENOTDIR));
  }
  return {};
}

std::size_t remove_interrupted_writes(const std::filesystem::path& folder) {
  std::size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!temporary_name(it->path().filename().string())) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace fin_core
