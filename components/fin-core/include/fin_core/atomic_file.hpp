// fin_core/atomic_file.hpp: the one way files are written: a hidden temporary name beside the
// target, fsync, rename. A failure leaves the old file as it was and no temporary behind.
#pragma once
#include <filesystem>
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

// Fault injection for tests: the n-th write, fsync or rename (1-based) from now on fails.
// `NoReplaceRename` makes the n-th never-replacing rename report that the file system lacks it,
// so the hard-link way runs. 0 turns it off. Not for use outside tests.
enum class FileStep { Write, Fsync, Rename, NoReplaceRename };
void fail_file_step_for_tests(FileStep step, int nth);

}  // namespace fin_core
