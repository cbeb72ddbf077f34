// fin_ingest/run_isolated.hpp: the guard inside which outside file bytes meet a PDF library.
//
// Such libraries can crash, loop or exhaust memory on a crafted file instead of reporting an
// error, so the guarded operation runs in a child process of its own, under memory and CPU-time
// limits, and hands its answer back over a pipe. Whatever happens to the child, the caller lives
// on. The operation sees a copy of the caller's memory at the time of the call; nothing it
// changes reaches the caller except its answer.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <tl/expected.hpp>

namespace fin_ingest {

struct GuardLimits {
  std::size_t memory_bytes = std::size_t(1) << 30;  // address space the operation may add
  std::chrono::seconds cpu_time{30};
  std::chrono::seconds wall_time{60};
  std::size_t max_answer_bytes = std::size_t(64) << 20;  // a longer answer counts as a fault
};

// The operation's answer: its bytes, or its own error text.
using GuardedAnswer = tl::expected<std::string, std::string>;

// Runs `op` isolated. Gives its answer (an ordinary error included) or, when it crashed, threw,
// ran out of memory or time, or answered more than the limit, no result. When no child process
// can be started the answer is an error saying so.
// REQUIRES: `op` uses nothing that another thread of the caller may hold locked at the time
// (after fork only the calling thread exists in the child), and SIGCHLD is not ignored.
std::optional<GuardedAnswer> run_isolated(const std::function<GuardedAnswer()>& op,
                                          const GuardLimits& limits = {});

}  // namespace fin_ingest
