// files.hpp: the few file-system steps of converting and snapshotting the store.
#pragma once
#include <filesystem>
#include <system_error>

namespace fin_db::detail {

// Renames `from` to `to` (replacing it) and syncs the folder, so the new name survives a crash.
// The error is the operating system's.
std::error_code rename_durably(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a written file to the disk; errors are the operating system's.
std::error_code sync_file(const std::filesystem::path& path);

// The store's files are the owner's alone: creates `path` empty with mode 0600 when it is
// missing (the engine then gives its -wal and -shm the same mode), and takes group and other
// access away from it and from a -wal and -shm left beside it. Does what it can: a file it
// cannot make or change is left to the engine, which names the fault when it opens.
void make_private(const std::filesystem::path& path);

// Fault injection for tests: the next `count` renames fail with "Operation not permitted".
void fail_renames_for_tests(int count);

}  // namespace fin_db::detail
