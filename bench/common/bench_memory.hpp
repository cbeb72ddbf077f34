// bench_memory.hpp: the process's memory figures (Linux), for benchmarks that print the peak an
// operation takes.
#pragma once
#include <fstream>
#include <string>
#include <string_view>

namespace bench_memory {

// A memory figure of /proc/self/status ("VmRSS:", or "VmHWM:", the peak since the last reset),
// in bytes; 0 where the system does not say.
inline double status_bytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) * 1024;
  }
  return 0;
}

// Starts the peak afresh from the resident size now, so that the next "VmHWM:" is what came
// after.
inline void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace bench_memory
