// ai_commands.cpp: see ai_commands.hpp.
#include "ai_commands.hpp"

#include <thread>

#include "fin_ai/catalog.hpp"
#include "fin_ai/hardware.hpp"
#include "models.hpp"

namespace marlow_desktop_lib {

namespace ai = fin_app::ospreyai;

// The handle from lock() is a temporary that lasts to the end of the statement, so the free
// function works on the App under the lock throughout. The other settings commands here rely on
// the same rule.
Reply<ai::AiSettings> ai_settings(Books& books) {
  return reply(ai::settings(*books.lock()));
}

Reply<ai::AiSettings> set_ai_settings(Books& books, ai::AiSettingsInput input) {
  return reply(ai::set_settings(*books.lock(), input));
}

Reply<std::optional<ai::AiNotice>> ai_notice(Books& books) {
  return ai::notice(*books.lock());
}

// The reply is built before the temporary handle is destroyed, so the entries are taken into it
// while the lock is still held.
Reply<std::vector<fin_app::activity::ActivityEntry>> ai_activity(Books& books) {
  return books.lock()->activity().entries();
}

Reply<void> clear_ai_activity(Books& books) {
  books.lock()->activity().clear();
  return {};
}

Reply<osprey_ai::CloudStatus> ai_cloud_status(shell::Shell& app) {
  std::optional<ai::AiNotice> notice;
  // Without managed books the notice stays empty and the status is still answered, so this command
  // does not fail for lack of books.
  if (const auto books = books_of(app)) notice = ai::notice(*books->lock());
  const auto cloud = app.state().shared<osprey_ai::OspreyCloud>();
  // With no cloud object there is nothing to ask, so the answer is a fixed "unreachable" that
  // still carries the notice.
  if (!cloud) return osprey_ai::CloudStatus{"unreachable", std::move(notice)};
  return osprey_ai::cloud_status(*cloud, std::move(notice));
}

Reply<fin_core::json::OrderedJson> model_status() {
  const auto folder = models_dir();
  if (!folder) return tl::unexpected(folder.error());
  auto status = fin_ai::manager::status(fin_ai::catalog::Catalog::builtin(),
                                        fin_ai::hardware::total_ram_gb(), *folder);
  if (!status) return tl::unexpected(std::move(status.error()));
  return status->to_json();
}

namespace {

// Start, progress and cancel must all see the same download. manage() keeps the object placed
// first, so a later call's new state is dropped and the second line fetches the shared one.
std::shared_ptr<fin_ai::manager::DownloadState> download_state(shell::Shell& app) {
  app.state().manage(std::make_shared<fin_ai::manager::DownloadState>());
  return app.state().shared<fin_ai::manager::DownloadState>();
}

}  // namespace

Reply<void> start_model_download(shell::Shell& app, std::string id) {
  const auto catalog = fin_ai::catalog::Catalog::builtin();
  const auto* found = catalog.get(id);
  if (found == nullptr) return tl::unexpected(std::string("Unknown model."));
  // found points into the local catalog, which is gone when this function returns, while the
  // thread runs on. The entry is therefore copied.
  fin_ai::catalog::ModelEntry entry = *found;
  // The folder is found before the slot is claimed, since a claimed slot is only freed by the
  // download's end.
  auto folder = models_dir();
  if (!folder) return tl::unexpected(folder.error());
  auto state = download_state(app);
  if (auto claimed = state->begin(entry); !claimed) return tl::unexpected(claimed.error());
  // The thread is detached, so it owns what it uses: shared pointers to the books and the state,
  // and its own entry and folder. It holds no reference to app.
  std::thread([books = books_of(app), state, entry = std::move(entry),
               folder = std::move(*folder)] {
    state->run(entry, folder);
    // How run() ended is not looked at, so attach_model is called after a paused download as well
    // as a finished one.
    if (books) attach_model(*books);
  }).detach();
  return {};
}

Reply<fin_core::json::OrderedJson> model_progress(shell::Shell& app) {
  return download_state(app)->progress().to_json();
}

// Only an explicit true cancels; false and a missing value both pause. The reply is success in
// either case.
Reply<void> cancel_model_download(shell::Shell& app, std::optional<bool> discard) {
  auto state = download_state(app);
  if (discard.value_or(false)) {
    state->cancel();
  } else {
    state->pause();
  }
  return {};
}

Reply<void> remove_model(shell::Shell& app, std::string id) {
  const auto folder = models_dir();
  if (!folder) return tl::unexpected(folder.error());
  if (auto removed =
          fin_ai::manager::remove(fin_ai::catalog::Catalog::builtin(), id, *folder, kModelUser);
      !removed)
    return tl::unexpected(removed.error());
  // Reached only after a successful removal; a failed one returns above without attaching anew.
  attach_model(app);
  return {};
}

Reply<fin_app::localmodel::ModelSettings> model_settings(Books& books) {
  return reply(fin_app::localmodel::settings(*books.lock()));
}

Reply<fin_app::localmodel::ModelSettings> set_model(Books& books, std::string endpoint,
                                                    std::string name) {
  return reply(fin_app::localmodel::set_model(*books.lock(), endpoint, name));
}

}  // namespace marlow_desktop_lib
