// fin_core/atomic_file.hpp: the one way files are written: a hidden temporary in the target's
// folder, written and flushed through the one descriptor it was made with, then put in place.
// Two forms: replacing a file by rename, and creating a new file under a free name by a link to
// that very file, which never replaces anything. Files are written into a folder opened with the
// file layer (file_io.hpp); the path forms open the target's folder as the guarded opener does and
// never follow a link at the target's name. A failure leaves the folder as it was and no
// temporary behind, and every step shares the one fault switch for tests at the end.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include <tl/expected.hpp>

#include "fin_core/file_io.hpp"

namespace fin_core {

// Writes `bytes` to `target`; the error is the operating system's description.
[[nodiscard]] tl::expected<void, std::string> write_atomic(const std::filesystem::path& target,
                                                           std::string_view bytes);

// How `write_file_atomic` puts a file in place.
struct AtomicWrite {
  // false: an existing target is never replaced. The file takes its name by a link (or a rename
  // that refuses an existing target, where the file system has no links), and an existing target
  // gives std::errc::file_exists with nothing written.
  bool replace = true;
  // Flush the file, and after the rename its folder, to stable storage.
  bool sync = true;
  // Permissions of a new file, less the process's file-creation mask.
  std::filesystem::perms perms =
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  // A replaced regular file keeps its own permissions; false gives it `perms` too.
  bool keep_mode = true;
};

// `write_atomic` with a choice of how; the error is the operating system's code.
[[nodiscard]] tl::expected<void, std::error_code> write_file_atomic(
    const std::filesystem::path& target, std::string_view bytes, const AtomicWrite& how);
// The same for the entry `name` of the open folder `dir`.
[[nodiscard]] tl::expected<void, std::error_code> write_file_at(int dir, std::string_view name,
                                                                std::string_view bytes,
                                                                const AtomicWrite& how);

// The name of the n-th candidate file (n = 1, 2, ...): a plain name, without a folder. Each n must
// give a different name.
using CandidateName = std::function<std::string(std::uint64_t n)>;

// Content written in pieces: `put` takes the next piece (its error ends the write), and the
// writer's own error ends it too. For content too large to hold twice.
using PutPiece = std::function<tl::expected<void, std::string>(std::string_view piece)>;
using WriteContent = std::function<tl::expected<void, std::string>(const PutPiece& put)>;

// Writes the content as a new file of mode 0600 in the open folder `dir`, under the first
// candidate name at which nothing exists: a file, a folder or a link (even one that points
// nowhere) counts as taken and is neither replaced nor followed. Two writers at the same moment
// get two names. Answers the name written; on any failure nothing is left behind and the error is
// the operating system's description ("Invalid argument" for a candidate that is no plain name),
// or a writer's own error as it is.
[[nodiscard]] tl::expected<std::string, std::string> write_new(int dir, const CandidateName& name,
                                                               const WriteContent& content);
[[nodiscard]] tl::expected<std::string, std::string> write_new(int dir, const CandidateName& name,
                                                               std::string_view bytes);

// Writes `bytes` as the new file `name` in the open folder `dir`, only if nothing there (a
// dangling link included) has that name: false when the name was taken, and nothing is left
// behind then. Other errors are the operating system's description ("Invalid argument" for a
// name that is no plain name).
[[nodiscard]] tl::expected<bool, std::string> create_at(int dir, std::string_view name,
                                                        std::string_view bytes);

// A file made new in an open folder under a name nothing held (made there, no link followed, so
// that it is nobody's store and no pipe), then written, flushed and checked through the one
// descriptor it was made with, and given its final name by a link to that very file, which
// replaces nothing. Whatever is put at either name meanwhile (a link to the store, a named pipe)
// is never opened, renamed or kept. Until it is placed, the destructor removes the name it was
// made under when that still names it. The folder's descriptor is the caller's, open while the
// file lives.
class NewFile {
 public:
  // Makes `name` in the folder `dir` with `mode` less the mask; the errno value on failure
  // (EEXIST when anything has the name, EINVAL for a name that is no plain name).
  [[nodiscard]] static tl::expected<NewFile, int> make(int dir, std::string name,
                                                       mode_t mode = 0600);
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&&) = delete;
  NewFile(const NewFile&) = delete;
  ~NewFile();

  const std::string& name() const { return name_; }
  // The open file, for its status.
  int fd() const { return fd_.get(); }

  // Appends `piece`; the system's text on failure (a PutPiece).
  [[nodiscard]] tl::expected<void, std::string> write(std::string_view piece);
  // Flushes what was written to stable storage; the file's size then, or the errno value.
  [[nodiscard]] tl::expected<std::uint64_t, int> flush();
  // Whether the folder's entry `name` is this very file: a regular file of its device and inode.
  bool named(const std::string& name) const;
  // Gives the file the name `final` beside its own, replacing nothing: false when anything holds
  // `final`. Its first name then goes, when it still names this file, and the folder is synced.
  // Where the file system has no links it is renamed, when its first name still names it (else
  // file_io::kReplaced). The errno value, or kReplaced, on failure.
  [[nodiscard]] tl::expected<bool, int> place_as(const std::string& final);
  // Gives the file the name `target`, replacing what is there (a link as itself), when its
  // first name still names it (else file_io::kReplaced).
  [[nodiscard]] tl::expected<void, int> replace_as(const std::string& target);
  // Removes its first name when that still names this file.
  void discard();

 private:
  NewFile(int dir, std::string name, file_io::Fd fd, const struct stat& made);
  int dir_;
  std::string name_;
  file_io::Fd fd_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool placed_ = false;
};

// Renames the regular file at `from` (a link or anything else is refused with
// file_io::kNotRegular) to `to`, replacing what is there, both judged as the guarded opener
// judges a path, then syncs the folder of `to` so that the new name survives a crash. The errno
// value on failure.
[[nodiscard]] file_io::Done rename_durably(const std::filesystem::path& from,
                                           const std::filesystem::path& to);

// Flushes a file some other writer made to stable storage, judged as the guarded opener judges
// it (a link, a named pipe or a store's file is refused with its sentence).
[[nodiscard]] tl::expected<void, std::string> sync_file(const std::filesystem::path& path);

// Removes from the open folder `dir` the temporaries of writes that never finished (the process
// ended between the write and the rename): the hidden files these writers name
// ".marlow-{16 hex digits}.tmp" and ".{target}.tmp-{16 hex digits}". Only regular files go;
// answers how many. For a folder no other process writes into, at a time when this one writes
// nothing there.
std::size_t remove_interrupted_writes(int dir);

// Fault injection for tests, the one switch of every step above: the n-th write, fsync, rename
// or link (1-based) from now on fails with "Input/output error".
// `NoLinks` makes the n-th link that never replaces report that the file system has no links, so
// the renaming way runs. 0 turns it off. Not for use outside tests.
enum class FileStep { Write, Fsync, Rename, Link, NoLinks };
void fail_file_step_for_tests(FileStep step, int nth);

}  // namespace fin_core
