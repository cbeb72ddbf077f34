#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "fin_core/testing/temp_folder.hpp"

namespace fin_app::testing {

using TempDir = fin_core::testing::TempFolder;
using fin_core::testing::read_file;
using fin_core::testing::write_file;

// The regular files directly in `folder`.
inline std::size_t files_in(const std::filesystem::path& folder) {
  std::size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.is_regular_file();
  return n;
}

// Three bills, "bill 1.<extension>" to "bill 3.<extension>", in `folder` (made when missing),
// each unchanged for a minute.
inline void three_bills(const std::filesystem::path& folder, std::string_view extension) {
  std::filesystem::create_directories(folder);
  for (int i = 1; i <= 3; ++i) {
    const auto file = folder / ("bill " + std::to_string(i) + "." + std::string(extension));
    write_file(file, "Amount due 1" + std::to_string(i) + ".00\nDue date 03/01/2026");
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
  }
}

}  // namespace fin_app::testing
