// fin_core/atomic_file.hpp: the one way files are written: a hidden temporary name beside the
// target, fsync, rename. A failure leaves the old file as it was and no temporary behind.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_core {

// Writes `bytes` to `target`; the error is the operating system's description.
[[nodiscard]] tl::expected<void, std::string> write_atomic(const std::filesystem::path& target,
                                                           std::string_view bytes);

// Fault injection for tests: the n-th write, fsync or rename (1-based) from now on fails.
// 0 turns it off. Not for use outside tests.
enum class FileStep { Write, Fsync, Rename };
void fail_file_step_for_tests(FileStep step, int nth);

}  // namespace fin_core
