// commands/services/dialogs.cpp: the page's answer to the folder dialog it shows in a browser.
#include "commands/registry.hpp"
#include "dialog_commands.hpp"

namespace marlow_desktop_lib::commands {

Table dialogs() {
  static constexpr Command kRows[] = {
      quick<&marlow_desktop_lib::answer_folder_dialog>("answer_folder_dialog", "id", "folder"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
