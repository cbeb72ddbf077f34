// dialog_commands.cpp: folder dialogs as commands.
#include "dialog_commands.hpp"

#include <system_error>

#include "paths.hpp"
#include "shell/dialogs.hpp"

namespace marlow_desktop_lib {

namespace {

// The dialog's text as the command's refusal.
template <class T>
Reply<T> refusal_of(tl::expected<T, std::string> answer) {
  // Only the error changes its type; a success, including the empty one of a cancelled dialog,
  // passes through as it is.
  return std::move(answer).map_error(
      [](std::string text) { return shell::Refusal(std::move(text)); });
}

}  // namespace

void ask_for_folder(Call& call, std::string_view title,
                    std::optional<std::filesystem::path> start) {
  // The work outlives this call, so it owns what it uses: `title` is copied out of its view and
  // `start` is moved in. The dialogs are fetched here, on the calling thread, before the other one
  // starts.
  shell::ask_on_own_thread(call.responder, [dialogs = call.app.dialogs(),
                                            title = std::string(title), start = std::move(start)] {
    return to_ipc(refusal_of(shell::choose_folder_text(*dialogs, title, start)));
  });
}

namespace {

std::optional<std::filesystem::path> existing(std::optional<std::filesystem::path> folder) {
  std::error_code error;
  // With `error` passed in, a path that cannot be examined counts as no folder instead of
  // throwing. A plain file gives none too.
  if (!folder || !std::filesystem::is_directory(*folder, error)) return std::nullopt;
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> documents_start() {
  return existing(paths::documents_folder());
}

void choose_backup_folder(Call& call) {
  ask_for_folder(call, "Choose a folder for Marlow backups", documents_start());
}

void choose_household_folder(Call& call) {
  ask_for_folder(call, "Choose a folder your partner's computer can see too", paths::home_folder());
}

void choose_watch_folder(Call& call) {
  Args args(call.command, call.args.json);
  auto purpose = args.read<std::optional<std::string>>("purpose");
  // Only a value of the wrong kind is refused here, such as the number 5. A missing or null
  // `purpose` reads as none, which is not "marlow", so it falls through to the watch-folder
  // dialog.
  if (!purpose) return call.responder.reject(std::move(purpose.error()));
  if (*purpose == "marlow")
    return ask_for_folder(call, "Choose where Marlow files your documents", documents_start());
  ask_for_folder(call, "Choose a folder for Marlow to watch", existing(paths::downloads_folder()));
}

Reply<void> answer_folder_dialog(shell::Shell& app, std::uint64_t id,
                                 std::optional<std::string> folder) {
  return refusal_of(app.page_dialogs().answer(id, std::move(folder)));
}

}  // namespace marlow_desktop_lib
