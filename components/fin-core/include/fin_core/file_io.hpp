// fin_core/file_io.hpp: reading files and walking folders below a root folder the caller trusts
// (the document library): folders opened one component at a time without following links,
// reads that refuse links. Files are written only through atomic_file.hpp (`create_at` writes
// into a folder opened here). Errors are the system's own texts.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace fin_core::file_io {

// An open descriptor, closed by its destructor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  // Gives up ownership: the caller closes it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

template <class T>
using Io = tl::expected<T, std::string>;

// The text of an errno value ("Permission denied").
std::string errno_text(int error);

// True for a name that stays one entry of its folder: not empty, not "." or "..", no "/" or
// NUL. Names that begin with a dot pass; callers that build names keep them out themselves.
bool single_component(std::string_view name);

// Opens `root` (made with its parents when `create`), then each component of the relative
// `folder` below it, made when missing if `create`. A link among those components is refused.
Io<Fd> open_folder(const std::filesystem::path& root, const std::filesystem::path& folder,
                   bool create);

// A folder a person chose, resolved once at that moment: absolute, each link on its way replaced
// by what it leads to, as far as the path exists (the rest kept as written). Empty stays empty.
std::filesystem::path resolved(const std::filesystem::path& path);

// Folders opened from "/" with no link followed at any step, the last included, so that a folder
// that was resolved when chosen is never reached elsewhere through a link put in its place or in
// a parent's. Failures are the errno value: ELOOP when a link is on the way, EINVAL for a path
// that is not absolute. With `create`, missing folders are made on the way (mode 0777 before the
// umask); a folder made by someone else meanwhile is taken as it is.
using Opened = tl::expected<Fd, int>;
Opened open_folder_no_links(const std::filesystem::path& path, bool create = false);
// The same, one component at a time: what open_folder_no_links does where the system has no
// single call for it.
Opened open_folder_by_steps(const std::filesystem::path& path, bool create);
// Each component of the relative `below`, from the open folder `dir`, with no link followed.
Opened open_below(int dir, const std::filesystem::path& below, bool create);
// Where the open folder `dir` lies now, as the system names it; none when it can't say.
std::optional<std::filesystem::path> path_of(int dir);

// The names of the folder's entries, "." and ".." left out.
Io<std::vector<std::string>> entry_names(int dir);

// The whole content of the regular file `name` in the folder; a link is refused.
Io<std::string> read_at(int dir, const std::string& name);
// Whether the regular file `name` in the folder holds exactly `bytes`; false when it can't be
// read.
bool holds_at(int dir, const std::string& name, std::string_view bytes);

// The sentence for a file outside that is the store itself under another name (a hard link).
inline constexpr std::string_view kStoreFile =
    "That file is Marlow's own database under another name, so it is left alone.";

// Names a store of this process while it lives: the store's file and its "-wal", "-shm" and
// "-journal" companions are then never opened by a descriptor of ours. Closing one would drop
// every POSIX lock the process holds on the file, and another process's last connection would
// then delete the log still in use.
class StoreGuard {
 public:
  explicit StoreGuard(const std::filesystem::path& store);
  StoreGuard(const StoreGuard&) = delete;
  StoreGuard& operator=(const StoreGuard&) = delete;
  ~StoreGuard();

 private:
  std::string path_;
};

// Whether the file `device`/`inode` is a guarded store's file or one of its companions.
bool is_store_file(dev_t device, ino_t inode);

// Opens `path` for reading (never waiting on a named pipe), refusing a link in its last
// component and a guarded store's files (kStoreFile), which are judged and refused without being
// opened.
Io<Fd> open_for_reading(const std::filesystem::path& path);
// The same for the entry `name` of the folder `dir`.
Io<Fd> open_for_reading_at(int dir, const std::string& name);
// The same, failing with the errno value, or with kIsStore for a store's file.
inline constexpr int kIsStore = -1;
tl::expected<Fd, int> open_reading(const std::filesystem::path& path);

// The content of a regular file at `path`, refusing a link in its last component, a store's
// file and files over `limit` bytes (the error text is then `too_large`).
Io<std::string> read_file(const std::filesystem::path& path, std::size_t limit,
                          std::string_view too_large);

}  // namespace fin_core::file_io
