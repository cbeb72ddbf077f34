// dialogs_gtk.cpp: GTK's folder and save choosers over the window "main", run on the main thread
// while the asking thread waits for their answer.
#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "shell/dialogs.hpp"
#include "shell/main_loop.hpp"

namespace marlow_desktop_lib::shell {

namespace {

using Choice = tl::expected<std::optional<std::string>, std::string>;

// Shows native file choosers on the main thread for a caller blocked on another one. over_window
// posts a closure to the main loop, which looks up the parent window, runs run_chooser or
// run_saver, and passes the result back through a promise. The outer optional in that result says
// whether there was a window at all; cancels and errors travel inside it. The parent is found by
// its widget name, not its title.
GtkWindow* main_window() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (g_strcmp0(gtk_widget_get_name(GTK_WIDGET(item->data)), "main") == 0) {
      found = GTK_WINDOW(item->data);
      break;
    }
  }
  // Frees the list cells only; the windows belong to GTK, so `found` stays usable.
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
  // Blocks in a nested main loop until the user responds, so other main-thread work can run while
  // the dialog is open.
  const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser));
  // Stays in place for every response but accept, so closing the dialog counts as a cancel.
  Choice choice = std::nullopt;
  if (response == GTK_RESPONSE_ACCEPT) {
    // A folder elsewhere than on this computer (a network location) has no local path.
    gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    if (path == nullptr) {
      choice = tl::unexpected(std::string("The chosen folder isn't a folder on this computer."));
    } else {
      // The path is copied before g_free releases GTK's string.
      choice = std::string(path);
      g_free(path);
    }
  }
  g_object_unref(chooser);
  return choice;
}

// Main thread only.
tl::expected<SaveChoice, std::string> run_saver(GtkWindow* parent, const SaveAsk& ask) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      ask.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // GTK itself asks before an existing file is chosen, so a Chosen path may name a file that
  // already exists.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, ask.filter.c_str());
  // The extension comes without its dot: "csv" gives "*.csv".
  const std::string pattern = "*." + ask.extension;
  gtk_file_filter_add_pattern(filter, pattern.c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);  // takes the filter
  if (ask.start) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), ask.start->c_str());
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), ask.name.c_str());
  const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser));
  tl::expected<SaveChoice, std::string> choice = SaveChoice{SaveChoice::Kind::Cancelled, {}};
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    if (path == nullptr) {
      choice = tl::unexpected(std::string("The chosen place isn't on this computer."));
    } else {
      choice = SaveChoice{SaveChoice::Kind::Chosen, std::string(path)};
      g_free(path);
    }
  }
  g_object_unref(chooser);
  return choice;
}

// Runs `show` over the window on the main thread and waits for it; none without the window.
template <class T, class Show>
std::optional<T> over_window(MainLoop& loop, Show show) {
  // Shared because a std::promise can't be copied, and a closure holding one directly couldn't be
  // stored in a std::function.
  auto answer = std::make_shared<std::promise<std::optional<T>>>();
  auto chosen = answer->get_future();
  loop.post([&loop, answer, show = std::move(show)] {
    // The window is checked inside the closure, on the main thread, because it could go away
    // between posting and running.
    GtkWindow* parent = loop.has_window() ? main_window() : nullptr;
    if (parent == nullptr) return answer->set_value(std::nullopt);
    answer->set_value(show(parent));
  });
  // Calling this from the main thread would deadlock: get() would block the very thread that has
  // to run the closure.
  return chosen.get();
}

}  // namespace

std::optional<tl::expected<SaveChoice, std::string>> save_in_window(MainLoop& loop,
                                                                    const SaveAsk& ask) {
  return over_window<tl::expected<SaveChoice, std::string>>(
      loop, [ask](GtkWindow* parent) { return run_saver(parent, ask); });
}

std::optional<Choice> choose_in_window(MainLoop& loop, std::string_view title,
                                       const std::optional<std::filesystem::path>& start) {
  // The title view is turned into an owned string, which also gives run_chooser the terminated
  // text that GTK needs.
  return over_window<Choice>(loop, [title = std::string(title), start](GtkWindow* parent) {
    return run_chooser(parent, title, start);
  });
}

}  // namespace marlow_desktop_lib::shell
