// dialogs.hpp: the shell's file dialogs: GTK's folder and save choosers over the window, and a
// small folder dialog on the page when the page runs in a browser. Asking waits for the user, so
// callers ask from a thread of their own (`ask_on_own_thread`), never from the main thread or under
// the books' lock.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "shell/ipc.hpp"

namespace marlow_desktop_lib::shell {

class MainLoop;

// What a save dialog asks: its title, the suggested file name, one file-type filter (its name and
// its one extension, without the dot) and the folder it starts in.
struct SaveAsk {
  std::string title;
  std::string name;
  std::string filter;
  std::string extension;
  std::optional<std::filesystem::path> start;
};

// A save dialog's outcome: a path the user chose, a cancel, or no dialog at all because there
// is no window to show it over (the caller then saves where it saves without asking).
struct SaveChoice {
  enum class Kind { Chosen, Cancelled, NoDialog };
  Kind kind = Kind::Cancelled;
  std::string path;  // for Chosen
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Asks the user where to save a new file and waits for the answer; the dialog's text when the
  // chosen place is not on this computer.
  [[nodiscard]] virtual tl::expected<SaveChoice, std::string> choose_save(const SaveAsk& ask) = 0;
  // Asks the user for one folder, starting in `start` when given, and waits for the choice:
  // the folder's path as the file system spells it, none when the user cancels, or the dialog's
  // text when the choice is not a folder on this computer.
  [[nodiscard]] virtual tl::expected<std::optional<std::string>, std::string> choose_folder(
      std::string_view title, const std::optional<std::filesystem::path>& start) = 0;
};

// The page's folder dialog: each request goes to the page as the event `request_event`
// ({"id","title","start"}) and waits until the page answers that id (`answer`), the request's
// patience runs out, or `cancel_all`; the last two read as cancelled.
class PageDialogs final : public Dialogs {
 public:
  static constexpr std::string_view request_event = "folder-dialog";
  static constexpr std::chrono::minutes default_patience{30};

  // `emit` hands an event's name and JSON payload to the page.
  explicit PageDialogs(std::function<void(std::string_view, std::string)> emit,
                       std::chrono::milliseconds patience = default_patience);

  tl::expected<std::optional<std::string>, std::string> choose_folder(
      std::string_view title, const std::optional<std::filesystem::path>& start) override;
  // The page shows no save dialog: NoDialog.
  tl::expected<SaveChoice, std::string> choose_save(const SaveAsk& ask) override;

  // The page's answer to request `id`: a folder's full path, or none for cancel. Refused, and
  // the request kept waiting, for an id that waits for nothing, a path that is not absolute, or
  // one that names no folder.
  [[nodiscard]] tl::expected<void, std::string> answer(std::uint64_t id,
                                                       std::optional<std::string> folder);

  // Answers every waiting request, and every later one, as cancelled (the shell is going away).
  void cancel_all();

 private:
  std::function<void(std::string_view, std::string)> emit_;
  std::chrono::milliseconds patience_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::uint64_t last_id_ = 0;
  bool closed_ = false;
  // The waiting requests; an answered one holds its answer until its asker takes it.
  std::map<std::uint64_t, std::optional<std::optional<std::string>>> waiting_;
};

// The dialogs of the desktop program: GTK's chooser over the window when the window is up, the
// page's dialog otherwise.
std::shared_ptr<Dialogs> desktop_dialogs(MainLoop& loop, std::shared_ptr<PageDialogs> page);

// The folder the user chose as the page gets it: the path as text, bytes that are not UTF-8
// replaced; null when cancelled.
tl::expected<std::optional<std::string>, std::string> choose_folder_text(
    Dialogs& dialogs, std::string_view title, const std::optional<std::filesystem::path>& start);

// Runs `work` on a thread of its own (a dialog's wait must not take a worker of the pool) and
// answers `responder` with its result; a `work` that throws is answered with its description.
void ask_on_own_thread(Responder responder, std::function<IpcReply()> work);

}  // namespace marlow_desktop_lib::shell
