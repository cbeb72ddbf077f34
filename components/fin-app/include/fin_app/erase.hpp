// fin_app/erase.hpp: what an erase of all data leaves on disk, in words for the person.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fin_app::erase {

inline constexpr std::string_view kConfirmWord = "DELETE";

// The answer of an erase: the books are gone, but backups, exports and the library's files are
// not, so the person knows what to delete by hand. `library` is the folder that was in use.
std::string remains_note(const std::optional<std::filesystem::path>& library);

}  // namespace fin_app::erase
