// fin_core/atomic_file.hpp: the one way files are written: a hidden temporary name beside the
// target, fsync, then into place. Two forms: replacing a file by rename, and creating a new file
// under the first free name by a link that never replaces anything (a rename may also refuse an
// existing target). A failure leaves the folder as it was and no temporary behind.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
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

// Creates `folder` and each missing parent with mode 0700; a folder already there is fine. The
// error is the operating system's description ("Not a directory" for a file in the way).
[[nodiscard]] tl::expected<void, std::string> create_private_folders(
    const std::filesystem::path& folder);

// Fault injection for tests: the n-th write, fsync, rename or link (1-based) from now on fails.
// `NoReplaceRename` makes the n-th never-replacing rename report that the file system lacks it,
// so the hard-link way runs. 0 turns it off. Not for use outside tests.
enum class FileStep { Write, Fsync, Rename, Link, NoReplaceRename };
void fail_file_step_for_tests(FileStep step, int nth);

}  // namespace fin_core
