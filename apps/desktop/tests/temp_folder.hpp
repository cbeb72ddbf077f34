// temp_folder.hpp: a fresh folder under the system's temporary folder, removed afterwards, and
// small file helpers for the tests that use one.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fin_core/testing/temp_folder.hpp"

namespace marlow_desktop_lib::testing {

using fin_core::testing::read_file;
using fin_core::testing::TempFolder;
using fin_core::testing::write_file;

// The permission bits, 0 when the file is missing.
inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

}  // namespace marlow_desktop_lib::testing
