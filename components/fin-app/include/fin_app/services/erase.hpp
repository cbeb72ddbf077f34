// fin_app/services/erase.hpp: what an erase of all data leaves on disk, in words for the person.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include "fin_app/app_error.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::erase {

inline constexpr std::string_view kConfirmWord = "DELETE";

// The answer of an erase: the books are gone, but backups, exports and the library's files are
// not, so the person knows what to delete by hand. `library` is the folder that was in use.
std::string remains_note(const std::optional<std::filesystem::path>& library);

// With the word "DELETE" (blanks around it allowed) and no bank linked: leaves the household,
// erases every line, account, document and setting but the terms acceptance, and puts the
// rules, library folder and assistant back to a first run. Answers what stays on disk.
Result<std::string> erase_all_data(App& app, std::string_view confirm);

}  // namespace fin_app::erase
