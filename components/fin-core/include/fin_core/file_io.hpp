// fin_core/file_io.hpp: the file layer. Every file and folder the program reaches goes through
// it, in one of two ways:
//  - through a folder opened with no link followed at any step (a descriptor), and the entries
//    of that folder by their names, never following a link found there: the program's own
//    folders, resolved once when they were chosen, and a folder a person names at the moment;
//  - by a path, judged the way the guarded opener judges it: the folders on its way as the path
//    has them, its last component never followed, what it names checked for its type.
// Files are written through atomic_file.hpp (into a folder opened here), but for those written in
// place (a lock file, the log, a download's partial file), which are opened here. The calls of the
// system themselves are all in file_calls.cpp. Errors are the system's own texts, or its errno
// values where a caller words them.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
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

// Hands what is left of the open file `fd` to `take` a piece at a time; the system's text when
// a read fails, or the first error `take` answers.
Io<void> each_piece(const Fd& fd, const std::function<Io<void>(std::string_view)>& take);

// True for a name that stays one entry of its folder: not empty, not "." or "..", no "/" or
// NUL. Names that begin with a dot pass; callers that build names keep them out themselves.
bool single_component(std::string_view name);

// A folder a person chose, resolved once at that moment: absolute, each link on its way replaced
// by what it leads to, as far as the path exists (the rest kept as written). Empty stays empty.
std::filesystem::path resolved(const std::filesystem::path& path);

// Folders opened from "/" with no link followed at any step, the last included, so that a folder
// that was resolved when chosen is never reached elsewhere through a link put in its place or in
// a parent's. Failures are the errno value: ELOOP when a link is on the way, EINVAL for a path
// that is not absolute. With `create`, missing folders are made on the way with `mode` (less the
// umask); a folder made by someone else meanwhile is taken as it is.
using Opened = tl::expected<Fd, int>;
Opened open_folder_no_links(const std::filesystem::path& path, bool create = false,
                            mode_t mode = 0777);
// The same, one component at a time: what open_folder_no_links does where the system has no
// single call for it.
Opened open_folder_by_steps(const std::filesystem::path& path, bool create, mode_t mode = 0777);
// Each component of the relative `below`, from the open folder `dir`, with no link followed.
Opened open_below(int dir, const std::filesystem::path& below, bool create, mode_t mode = 0777);
// A folder a person names at the moment (the folder a save goes to, a path typed now), or another
// program's folder where links are the custom: what the path leads to now, as `resolved` has it,
// opened as open_folder_no_links does.
Opened open_chosen_folder(const std::filesystem::path& path, bool create = false,
                          mode_t mode = 0777);
// Where the open folder `dir` lies now, as the system names it; none when it can't say.
std::optional<std::filesystem::path> path_of(int dir);

// The names of the folder's entries, "." and ".." left out.
Io<std::vector<std::string>> entry_names(int dir);
// The folder's entries with their own types (a link is a link, never what it leads to), "." and
// ".." left out; an entry gone before its type was read is left out too.
struct Entry {
  std::string name;
  std::filesystem::file_type type = std::filesystem::file_type::unknown;
};
Io<std::vector<Entry>> entries(int dir);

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
// then delete the log still in use. The store is known by the file it has open (its device and
// inode, taken when the guard is made, right after the store opened it) and its companions by
// their names in the folder it was opened in, held open: a renamed folder or a link changes
// neither.
class StoreGuard {
 public:
  // `store`: the file as the engine opened it, at the moment it is open.
  explicit StoreGuard(const std::filesystem::path& store);
  StoreGuard(const StoreGuard&) = delete;
  StoreGuard& operator=(const StoreGuard&) = delete;
  ~StoreGuard();

  // Whether `device`/`inode` is this store's file or one of its companions as they are now.
  bool holds(dev_t device, ino_t inode) const;

 private:
  Fd folder_;  // path-only: its closing touches no lock
  std::string name_;
  bool known_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Whether the file `device`/`inode` is a guarded store's file or one of its companions.
bool is_store_file(dev_t device, ino_t inode);

// The guarded opener: every file opened by its path is opened here. The file is judged on a
// path-only descriptor before anything is read or written: a link in its last component, and
// anything that is not a regular file (a folder, a named pipe, a device), are refused with
// kNotRegularFile, a guarded store's files with kStoreFile. Nothing waits: a named pipe is never
// opened.
inline constexpr std::string_view kNotRegularFile = "That isn't a regular file.";

// Opens `path` for reading.
Io<Fd> open_for_reading(const std::filesystem::path& path);
// The same for the entry `name` of the folder `dir`.
Io<Fd> open_for_reading_at(int dir, const std::string& name);
// The same, failing with the errno value, kIsStore for a store's file or kNotRegular.
inline constexpr int kIsStore = -1;
inline constexpr int kNotRegular = -2;
// A file made new that something else took the place of before it was put in place (a writer
// of atomic_file.hpp fails so, leaving what came in alone).
inline constexpr int kReplaced = -3;
inline constexpr std::string_view kReplacedText =
    "Another file was put in its place while it was written, so it wasn't kept.";
tl::expected<Fd, int> open_reading(const std::filesystem::path& path);
tl::expected<Fd, int> open_reading_at(int dir, const std::string& name);
// The sentence of an error of the forms here that fail with a number.
std::string opening_text(int error);

// The content of a regular file at `path`, refusing a link in its last component, a store's
// file and files over `limit` bytes (the error text is then `too_large`).
Io<std::string> read_file(const std::filesystem::path& path, std::size_t limit,
                          std::string_view too_large);

// The content of the regular file open as `fd`, at most `limit` bytes (`too_large` beyond).
Io<std::string> read_all(const Fd& fd, std::size_t limit, std::string_view too_large);

// For the files of other programs, where a link is the custom (the system's machine id, the
// desktop's folder list and application entries, another application's settings): the file a
// link leads to is opened, judged as above.
tl::expected<Fd, int> open_reading_through_links(const std::filesystem::path& path);
Io<std::string> read_file_through_links(const std::filesystem::path& path, std::size_t limit,
                                        std::string_view too_large);

// How `open_for_writing` opens a file: for reading and writing with its content kept (a lock
// file), to append, or emptied.
enum class WriteOpen { read_write, append, truncate };
// Opens the regular file at `path` to write, made with mode 0600 when nothing is there; judged
// as above when it exists. Fails with the errno value, kIsStore or kNotRegular.
tl::expected<Fd, int> open_writing(const std::filesystem::path& path, WriteOpen how);
Io<Fd> open_for_writing(const std::filesystem::path& path, WriteOpen how);

// The guarded writer for the entry `name` of the open folder `dir`.
tl::expected<Fd, int> open_writing_at(int dir, const std::string& name, WriteOpen how);

// Names in an open folder, changed without opening what they name; 0-or-errno results.
using Done = tl::expected<void, int>;
// Removes the entry `name` (a file, or a link as itself, never what it leads to); a folder is
// refused with EISDIR, nothing there is ENOENT.
Done remove_at(int dir, const std::string& name);
// remove_at only while `name` is still the very regular file open as `file`, not a link to it:
// whatever else stands there meanwhile is left, with ESTALE.
Done remove_if_still(int dir, const std::string& name, const Fd& file);
// Removes the empty folder `name`: ENOTEMPTY while it holds anything, ENOTDIR for a link.
Done remove_folder_at(int dir, const std::string& name);
// Removes `name` and, when it is a folder, everything in it; a link in it goes as itself. An
// entry gone meanwhile is no error.
Done remove_tree_at(int dir, const std::string& name);
// Gives the entry `from` of `from_dir` the name `to` in `to_dir`, replacing what is there with
// `replace`, else failing with EEXIST when anything (a dangling link too) holds the name.
Done rename_at(int from_dir, const std::string& from, int to_dir, const std::string& to,
               bool replace);
// Takes group and other access from the entry `name` (a file, a socket; a link is left alone,
// never followed); does what it can.
void restrict_to_owner_at(int dir, const std::string& name);

// By a path, judged as the guarded opener judges it: the folders on its way as the path has
// them, its last component never followed.
// The folder that `path`'s last component lies in, opened (for listing and syncing) as the path
// has it, and that component, a plain name; EINVAL for a path that ends in none.
struct InFolder {
  Fd dir;
  std::string name;
};
tl::expected<InFolder, int> open_parent(const std::filesystem::path& path);
// remove_at of the path's last component in its folder.
Done remove_file(const std::filesystem::path& path);
// Keeps a file and its companions the owner's alone: creates `path` empty with mode 0600 when
// it is missing, and takes group and other access from it and from each `path` + suffix that
// exists, never through a link. Does what it can: a file it cannot make or change is left as it
// is.
void keep_private(const std::filesystem::path& path,
                  std::initializer_list<std::string_view> suffixes);
// restrict_to_owner_at of the path's last component in its folder.
void restrict_to_owner(const std::filesystem::path& path);

}  // namespace fin_core::file_io
