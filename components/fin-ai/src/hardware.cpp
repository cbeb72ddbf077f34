// hardware.cpp: memory from sysinfo, processors from the affinity mask.
#include "fin_ai/hardware.hpp"

#include <sched.h>
#include <sys/sysinfo.h>

namespace fin_ai::hardware {

// Rounds memory to the nearest GiB, halves upward (7.5 gives 8), and counts the processors this
// process may run on; 0 stands for a failed system call.
std::uint64_t ram_gb_from_bytes(std::uint64_t bytes) {
  constexpr std::uint64_t gib = std::uint64_t{1} << 30;
  return bytes / gib + (bytes % gib >= gib / 2 ? 1 : 0);
}

std::uint64_t total_ram_gb() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // totalram counts units of mem_unit bytes, so the product gives bytes.
  return ram_gb_from_bytes(static_cast<std::uint64_t>(info.totalram) * info.mem_unit);
}

unsigned available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  return static_cast<unsigned>(CPU_COUNT(&set));
}

}  // namespace fin_ai::hardware
