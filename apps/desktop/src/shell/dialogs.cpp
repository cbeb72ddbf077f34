// dialogs.cpp: the page's folder dialog, the choice between it and the window's, and the thread
// a dialog waits on.
#include "shell/dialogs.hpp"

#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "fin_core/json.hpp"
#include "fin_core/text.hpp"
#include "shell/main_loop.hpp"
#include "shell/worker_pool.hpp"

namespace marlow_desktop_lib::shell {

#ifdef MARLOW_GUI
// dialogs_gtk.cpp: the window's chooser; none when the window is not up.
std::optional<tl::expected<std::optional<std::string>, std::string>> choose_in_window(
    MainLoop& loop, std::string_view title, const std::optional<std::filesystem::path>& start);
// The window's save chooser; none when the window is not up.
std::optional<tl::expected<SaveChoice, std::string>> save_in_window(MainLoop& loop,
                                                                    const SaveAsk& ask);
#endif

// Lets a thread ask the user for a folder and sleep until the answer comes from elsewhere.
// PageDialogs::choose_folder registers an id in waiting_, emits the request and waits on
// answered_; answer or cancel_all fills that entry and wakes it, all under mutex_. DesktopDialogs
// tries the window's chooser first where it is built in and otherwise passes the call to the page.
// Since emit_ runs with mutex_ held, it must not call back into the same PageDialogs.
PageDialogs::PageDialogs(std::function<void(std::string_view, std::string)> emit,
                         std::chrono::milliseconds patience)
    : emit_(std::move(emit)), patience_(patience) {}

tl::expected<std::optional<std::string>, std::string> PageDialogs::choose_folder(
    std::string_view title, const std::optional<std::filesystem::path>& start) {
  std::unique_lock lock(mutex_);
  if (closed_) return std::nullopt;
  const std::uint64_t id = ++last_id_;
  // The outer optional is empty while unanswered; a filled outer with an empty inner means
  // cancelled. The map iterator stays valid while other requests come and go during the wait.
  const auto found = waiting_.emplace(id, std::nullopt).first;
  fin_core::json::OrderedJson request;
  request["id"] = id;
  request["title"] = std::string(title);
  request["start"] = start
                         ? fin_core::json::OrderedJson(fin_core::text::valid_utf8(start->string()))
                         : fin_core::json::OrderedJson(nullptr);
  // Under the lock, so that `cancel_all` never returns while an event is on its way.
  emit_(request_event, fin_core::json::write(request));

  // Waiting releases the mutex, which lets answer in. The predicate looks at this request's own
  // entry because notify_all wakes every asker.
  answered_.wait_for(lock, patience_, [&] { return found->second.has_value(); });
  // Running out of patience (outer empty) and cancelling (inner empty) both become nullopt here.
  std::optional<std::string> folder = found->second.value_or(std::nullopt);
  // From here on a late answer for this id finds no entry and is refused.
  waiting_.erase(found);
  return folder;
}

tl::expected<void, std::string> PageDialogs::answer(std::uint64_t id,
                                                    std::optional<std::string> folder) {
  // The file system is consulted before the mutex is taken, so a slow disk holds up no other
  // request. With the error_code overload a failed lookup counts as no folder instead of throwing.
  if (folder) {
    const std::filesystem::path path(*folder);
    std::error_code error;
    if (!path.is_absolute())
      return tl::unexpected(std::string("Type the folder's full path, starting with /."));
    if (!std::filesystem::is_directory(path, error))
      return tl::unexpected(fmt::format("There is no folder at {}.", *folder));
  }
  {
    std::lock_guard guard(mutex_);
    const auto found = waiting_.find(id);
    // An answered entry stays in the map until its asker wakes, so a second answer in that gap is
    // refused too.
    if (found == waiting_.end() || found->second.has_value())
      return tl::unexpected(std::string("No folder dialog waits for that answer."));
    found->second.emplace(std::move(folder));
  }
  answered_.notify_all();
  return {};
}

tl::expected<SaveChoice, std::string> PageDialogs::choose_save(const SaveAsk& /*ask*/) {
  return SaveChoice{SaveChoice::Kind::NoDialog, {}};
}

void PageDialogs::cancel_all() {
  {
    std::lock_guard guard(mutex_);
    // Set in the same locked section as the sweep: a request is either already in waiting_ and
    // cancelled below, or sees closed_ and returns at once.
    closed_ = true;
    for (auto& [id, answer] : waiting_) {
      // emplace fills the outer optional with an empty inner one; assigning nullopt would leave
      // the request looking unanswered.
      if (!answer) answer.emplace(std::nullopt);
    }
  }
  answered_.notify_all();
}

namespace {

class DesktopDialogs final : public Dialogs {
 public:
  DesktopDialogs(MainLoop& loop, std::shared_ptr<PageDialogs> page)
      : loop_(loop), page_(std::move(page)) {}

  tl::expected<std::optional<std::string>, std::string> choose_folder(
      std::string_view title, const std::optional<std::filesystem::path>& start) override {
#ifdef MARLOW_GUI
    // Only an empty outer optional falls through to the page. A cancel in the window is a present
    // value and is returned, so the user isn't asked twice.
    if (auto chosen = choose_in_window(loop_, title, start)) return std::move(*chosen);
#endif
    return page_->choose_folder(title, start);
  }

  tl::expected<SaveChoice, std::string> choose_save(const SaveAsk& ask) override {
#ifdef MARLOW_GUI
    if (auto chosen = save_in_window(loop_, ask)) return std::move(*chosen);
#endif
    return page_->choose_save(ask);
  }

 private:
  [[maybe_unused]] MainLoop& loop_;
  std::shared_ptr<PageDialogs> page_;
};

}  // namespace

std::shared_ptr<Dialogs> desktop_dialogs(MainLoop& loop, std::shared_ptr<PageDialogs> page) {
  return std::make_shared<DesktopDialogs>(loop, std::move(page));
}

tl::expected<std::optional<std::string>, std::string> choose_folder_text(
    Dialogs& dialogs, std::string_view title, const std::optional<std::filesystem::path>& start) {
  auto chosen = dialogs.choose_folder(title, start);
  if (!chosen || !*chosen) return chosen;
  return fin_core::text::valid_utf8(**chosen);
}

void ask_on_own_thread(Responder responder, std::function<IpcReply()> work) {
  // Nothing joins this thread, so whatever `work` refers to must outlive it.
  std::thread([responder = std::move(responder), work = std::move(work)] {
    answer_from(responder, work);
  }).detach();
}

}  // namespace marlow_desktop_lib::shell
