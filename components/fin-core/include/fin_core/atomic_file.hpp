// fin_core/atomic_file.hpp: the one way files are written: a hidden temporary name beside the
// target, fsync, then into place. Two forms: replacing a file by rename, and creating a new file
// under a free name by a link that never replaces anything (a rename may also refuse an existing
// target). A failure leaves the folder as it was and no temporary behind. The few steps that
// place a file some other writer made (the store's snapshots) and keep the store's files private
// are here too, and every step shares the one fault switch for tests at the end.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

#include <tl/expected.hpp>

namespace fin_core {

// Writes `bytes` to `target`; the error is the operating system's description.
[[nodiscard]] tl::expected<void, std::string> write_atomic(const std::filesystem::path& target,
                                                           std::string_view bytes);

// How `write_file_atomic` puts a file in place.
struct AtomicWrite {
  // false: an existing target is never replaced. The file takes its name by a rename that
  // refuses an existing one (or a hard link where the file system has no such rename), and an
  // existing target gives std::errc::file_exists with nothing written.
  bool replace = true;
  // Flush the file, and after the rename its folder, to stable storage.
  bool sync = true;
  // Permissions of a new file, less the process's file-creation mask; a replaced file keeps its
  // own.
  std::filesystem::perms perms =
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
};

// `write_atomic` with a choice of how; the error is the operating system's code.
[[nodiscard]] tl::expected<void, std::error_code> write_file_atomic(
    const std::filesystem::path& target, std::string_view bytes, const AtomicWrite& how);

// The name of the n-th candidate file (n = 1, 2, ...): a plain name, without a folder. Each n must
// give a different name.
using CandidateName = std::function<std::string(std::uint64_t n)>;

// Writes `bytes` as a new file of mode 0600 in the existing `folder`, under the first candidate
// name at which nothing exists: a file, a folder or a link (even one that points nowhere) counts
// as taken and is neither replaced nor followed. Two writers at the same moment get two names.
// Answers the written file's path; on any failure nothing is left behind and the error is the
// operating system's description ("Invalid argument" for a candidate that is no plain name).
[[nodiscard]] tl::expected<std::filesystem::path, std::string> write_new(
    const std::filesystem::path& folder, const CandidateName& name, std::string_view bytes);

// Content written in pieces: `put` takes the next piece (its error ends the write), and the
// writer's own error ends it too. For content too large to hold twice.
using PutPiece = std::function<tl::expected<void, std::string>(std::string_view piece)>;
using WriteContent = std::function<tl::expected<void, std::string>(const PutPiece& put)>;
// `write_new` of content made piece by piece; the same guarantees. A writer's error is answered
// as it is.
[[nodiscard]] tl::expected<std::filesystem::path, std::string> write_new(
    const std::filesystem::path& folder, const CandidateName& name, const WriteContent& content);

// Writes `bytes` as the new file `name` in the open folder `dir` (a descriptor), only if nothing
// there (a dangling link included) has that name: false when the name was taken, and nothing is
// left behind then. Other errors are the operating system's description ("Invalid argument" for
// a name that is no plain name).
[[nodiscard]] tl::expected<bool, std::string> create_at(int dir, std::string_view name,
                                                        std::string_view bytes);

// Flushes a file some other writer made to stable storage; the error is the operating system's.
[[nodiscard]] tl::expected<void, std::error_code> sync_file(const std::filesystem::path& path);

// Flushes the folder's entries (a file just named or removed in it) to stable storage; does what
// it can.
void sync_folder(const std::filesystem::path& folder);

// Renames `from` to `to`, replacing it, and syncs the folder so the new name survives a crash.
[[nodiscard]] tl::expected<void, std::error_code> rename_durably(const std::filesystem::path& from,
                                                                 const std::filesystem::path& to);

// Keeps a file and its companions the owner's alone: creates `path` empty with mode 0600 when
// it is missing, and takes group and other access from it and from each `path` + suffix that
// exists as a regular file. Does what it can: a file it cannot make or change is left as it is.
void keep_private(const std::filesystem::path& path,
                  std::initializer_list<std::string_view> suffixes);

// Creates `folder` and each missing parent with mode 0700; a folder already there is fine. The
// error is the operating system's description ("Not a directory" for a file in the way).
[[nodiscard]] tl::expected<void, std::string> create_private_folders(
    const std::filesystem::path& folder);

// Removes from `folder` the temporaries of writes that never finished (the process ended between
// the write and the rename): the hidden files these writers name ".marlow-{16 hex digits}.tmp"
// and ".{target}.tmp-{16 hex digits}". Only regular files go; answers how many. For a folder no
// other process writes into, at a time when this one writes nothing there.
std::size_t remove_interrupted_writes(const std::filesystem::path& folder);

// Fault injection for tests, the one switch of every step above: the n-th write, fsync, rename
// or link (1-based) from now on fails with "Input/output error".
// `NoReplaceRename` makes the n-th never-replacing rename report that the file system lacks it,
// so the hard-link way runs. 0 turns it off. Not for use outside tests.
enum class FileStep { Write, Fsync, Rename, Link, NoReplaceRename };
void fail_file_step_for_tests(FileStep step, int nth);

}  // namespace fin_core
