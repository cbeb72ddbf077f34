// fin_app/import/imported_files.hpp: the memory of imported statement files, by the hash of their
// content, so that a file is known again whatever its name or folder.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include "fin_app/app_error.hpp"

namespace fin_app {

// The remembered hashes, one per line, oldest first, no trailing line feed.
inline constexpr std::string_view kImportedHashesSetting = "imported_file_hashes";
inline constexpr std::size_t kMaxImportedHashes = 5000;

namespace folder {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string file_hash(std::string_view bytes);

}  // namespace folder

}  // namespace fin_app

namespace fin_app {
class App;
}

namespace fin_app::folder {

// The remembered content hashes, oldest first; empty when none or unreadable.
std::vector<std::string> seen_hashes(const App& app);
// Whether a file with these bytes was imported before.
bool file_already_imported(const App& app, std::string_view bytes);
// Remembers the bytes' hash, keeping the newest 5000. Fails with the store's message when the
// list can't be read, rather than writing over it.
Result<void> remember_file(App& app, std::string_view bytes);

}  // namespace fin_app::folder
