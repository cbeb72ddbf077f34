// dialogs_gtk.cpp: GTK's folder chooser over the window "main", run on the main thread while the
// asking thread waits for its answer.
#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "shell/dialogs.hpp"
#include "shell/main_loop.hpp"

namespace marlow_desktop_lib::shell {

namespace {

using Choice = tl::expected<std::optional<std::string>, std::string>;

GtkWindow* main_window() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (g_strcmp0(gtk_widget_get_name(GTK_WIDGET(item->data)), "main") == 0) {
      found = GTK_WINDOW(item->data);
      break;
    }
  }
  g_list_free(windows);
  return found;
}

// Main thread only.
Choice run_chooser(GtkWindow* parent, const std::string& title,
                   const std::optional<std::filesystem::path>& start) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Choose", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  if (start) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start->c_str());
  const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser));
  Choice choice = std::nullopt;
  if (response == GTK_RESPONSE_ACCEPT) {
    // A folder elsewhere than on this computer (a network location) has no local path.
    gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    if (path == nullptr) {
      choice = tl::unexpected(std::string("The chosen folder isn't a folder on this computer."));
    } else {
      choice = std::string(path);
      g_free(path);
    }
  }
  g_object_unref(chooser);
  return choice;
}

}  // namespace

std::optional<Choice> choose_in_window(MainLoop& loop, std::string_view title,
                                       const std::optional<std::filesystem::path>& start) {
  auto answer = std::make_shared<std::promise<std::optional<Choice>>>();
  auto chosen = answer->get_future();
  loop.post([&loop, answer, title = std::string(title), start] {
    GtkWindow* parent = loop.has_window() ? main_window() : nullptr;
    if (parent == nullptr) return answer->set_value(std::nullopt);
    answer->set_value(run_chooser(parent, title, start));
  });
  return chosen.get();
}

}  // namespace marlow_desktop_lib::shell
