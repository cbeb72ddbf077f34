// dialog_commands.hpp: the commands that ask the user for a folder, and the page's answer to
// its own folder dialog.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "dispatch.hpp"

namespace marlow_desktop_lib {

// Shows the shell's folder dialog on a thread of its own, without the books' lock, and answers
// the chosen folder as text (bytes that are not UTF-8 replaced), null when cancelled, or the
// dialog's text.
void ask_for_folder(Call& call, std::string_view title, std::optional<std::filesystem::path> start);

// The user's Documents folder, when the system names one that exists.
std::optional<std::filesystem::path> documents_start();

// "Choose a folder for Marlow backups", starting in Documents.
void choose_backup_folder(Call& call);

// The household's shared folder, starting in the user's home folder when there is one.
void choose_household_folder(Call& call);

// The library folder (`purpose` "marlow", from Documents) or a folder to watch (from Downloads).
void choose_watch_folder(Call& call);

// The page's answer to its folder dialog `id`: a folder's full path, or null for cancel.
Reply<void> answer_folder_dialog(shell::Shell& app, std::uint64_t id,
                                 std::optional<std::string> folder);

}  // namespace marlow_desktop_lib
