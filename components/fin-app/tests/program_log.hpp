// The program's log for tests that check what an operation leaves in it: started once for the
// test process, in a folder of its own; a test reads the lines it wrote from the tail.
#pragma once
#include <cstddef>
#include <string>

#include "fin_log/log.hpp"
#include "temp_dir.hpp"

namespace fin_app::testing {

inline std::string log_tail(std::size_t lines) {
  return fin_log::tail(lines);
}

inline void start_log() {
  static const TempDir folder;
  if (!fin_log::dir()) (void)fin_log::init(folder.path(), false);
}

}  // namespace fin_app::testing
