// fin_app/imported_files.hpp: the memory of imported statement files, by the hash of their
// content, so that a file is known again whatever its name or folder.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace fin_app {

// The remembered hashes, one per line, oldest first, no trailing line feed.
inline constexpr std::string_view kImportedHashesSetting = "imported_file_hashes";
inline constexpr std::size_t kMaxImportedHashes = 5000;

namespace folder {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string file_hash(std::string_view bytes);

}  // namespace folder

}  // namespace fin_app
