// updates.cpp: the waiting update, the update thread and the staged download.
#include "updates.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "build_info.hpp"
#include "dispatch.hpp"
#include "fin_app/services/updates.hpp"
#include "fin_log/log.hpp"
#include "services.hpp"

namespace marlow_desktop_lib::updates {

namespace fu = fin_service::updates;

namespace {

// A check asks the feed for a newer release and keeps what it finds in the shared `Found`, from
// where `pending_update` shows it and `install` downloads it. Checks come from a request or from
// the detached thread that `start` launches, so `Found` is touched only under its mutex, and the
// mutex is not held during network work. `install` never asks the feed itself: without an earlier
// check that found something it refuses.
constexpr std::string_view kTarget = "marlow_desktop_lib::updates";

bool built_in(const Setup& setup) {
  return fu::updates_built_in(setup.base, setup.key);
}

std::shared_ptr<Found> found_of(shell::Shell& app) {
  app.state().emplace<Found>();  // a no-op once placed
  return app.state().shared<Found>();
}

}  // namespace

void run_loop(shell::Shell& app, const Setup& setup, const Wait& wait, const Now& now_of) {
  // The first wait comes before the schedule exists, so a wait that returns false at once ends the
  // loop without a check.
  if (!wait(std::chrono::seconds(60))) return;
  fu::CheckSchedule schedule;
  for (;;) {
    const auto now = now_of();
    if (schedule.due(now)) {
      // While there are no books, or automatic checks are off, the schedule is left untouched. A
      // check that is due stays due and is tried again 300 s later.
      if (auto books = books_of(app)) {
        auto page = settings(*books, setup);
        if (page && page->auto_check) {
          auto checked = check(app, setup, *books, false);
          // The time noted is the one read at the start of the pass, not the end of the check. A
          // failure is noted too, so that `due` can treat it differently from a success.
          schedule.last_check = now;
          schedule.last_failed = !checked.has_value();
          if (!checked) fin_log::info(kTarget, "automatic update check: {}", checked.error());
        }
      }
    }
    if (!wait(std::chrono::seconds(300))) return;
  }
}

Setup build_setup() {
  const auto settings = services::current();
  Setup setup;
  setup.client = &services::http_client();
  setup.base = settings.update_url;
  setup.key = settings.update_key;
  setup.running_version = std::string(build::version);
  return setup;
}

Setup setup_of(shell::Shell& app) {
  Setup setup = build_setup();
  // Without a data folder `folder` stays empty, which `start` tests before it clears anything.
  if (auto data = app.app_data_folder()) setup.folder = *data / "Updates";
  return setup;
}

void start(shell::Shell& app) {
  found_of(app);
  Setup setup = setup_of(app);
  if (!setup.folder.empty()) fu::remove_stale(setup.folder, setup.running_version);
  if (!built_in(setup)) return;
  try {
    // The thread is detached and its wait always returns true, so it runs until the process ends.
    // It holds the shell by reference, so the shell must last as long; the set-up is moved in
    // because the local one goes when `start` returns.
    std::thread([&app, setup = std::move(setup)] {
      run_loop(
          app, setup,
          [](std::chrono::seconds time) {
            std::this_thread::sleep_for(time);
            return true;
          },
          [] { return std::chrono::system_clock::now(); });
    }).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

tl::expected<std::optional<nlohmann::ordered_json>, std::string> check(shell::Shell& app,
                                                                       const Setup& setup,
                                                                       Books& books,
                                                                       bool on_request) {
  if (!built_in(setup)) return std::nullopt;
  const auto url =
      fu::feed_url(setup.base, fu::channel_for(setup.running_version) == fu::Channel::Nightly);
  if (!url) return tl::unexpected(std::string("No update address"));
  // The books are locked only if `fu::check` calls this, and only while the seed is read, not for
  // the whole request.
  const fu::SeedSource seed = [&books]() -> tl::expected<std::string, std::string> {
    auto made = fin_app::updates::update_rollout_seed(*books.lock());
    if (!made) return tl::unexpected(made.error().text());
    return *made;
  };
  auto outcome =
      fu::check(*setup.client, {*url, setup.running_version, fu::target(), on_request}, seed);
  if (!outcome) {
    if (!outcome.error().log.empty()) fin_log::warn(kTarget, outcome.error().log);
    return tl::unexpected(std::move(outcome.error().text));
  }
  const auto found = found_of(app);
  // A failed check has returned above, so an update found earlier keeps waiting. Only a check that
  // succeeds and offers nothing clears it.
  if (!*outcome) {
    std::lock_guard guard(found->mutex);
    found->release.reset();
    return std::nullopt;
  }
  // Built before the release is moved into `Found` below, since the moved-from value can no longer
  // be relied on.
  auto info = fu::update_info(**outcome);
  fin_log::info(kTarget, "update {} is available (now {})", (*outcome)->version,
                setup.running_version);
  {
    std::lock_guard guard(found->mutex);
    found->release = std::move(**outcome);
  }
  // Sent after the release is stored and the mutex is free, so a listener that asks for the
  // pending update finds it and does not block.
  app.emit("update-available", info.dump());
  return info;
}

tl::expected<nlohmann::ordered_json, std::string> install(shell::Shell& app, const Setup& setup) {
  std::optional<fu::Release> release;
  {
    const auto found = found_of(app);
    std::lock_guard guard(found->mutex);
    // A copy, so the download runs without the mutex; a check that replaces or clears the waiting
    // release meanwhile does not disturb this install.
    release = found->release;
  }
  if (!release)
    return tl::unexpected(std::string("No update is waiting. Check for updates first."));
  fin_log::info(kTarget, "installing update {}", release->version);
  // The key is read before anything is downloaded, so an unreadable key costs no download.
  auto key = fin_service::minisign::read_public_key(setup.key);
  if (!key) {
    const fu::InstallError error(fu::InstallError::Kind::Install, key.error());
    fin_log::warn(kTarget, "update install failed: {}", error.detail());
    return tl::unexpected(error.text());
  }
  auto staged = fu::stage(*setup.client, setup.folder, *release, *key,
                          [&app](std::uint64_t downloaded, std::optional<std::uint64_t> total) {
                            app.emit("update-progress", fu::progress(downloaded, total).dump());
                          });
  if (!staged) {
    if (staged.error().kind() == fu::InstallError::Kind::Download) {
      fin_log::warn(kTarget, "update download failed: {}", staged.error().detail());
    } else {
      fin_log::warn(kTarget, "update install failed: {}", staged.error().detail());
    }
    return tl::unexpected(staged.error().text());
  }
  return staged->to_json();
}

std::optional<nlohmann::ordered_json> pending_update(shell::Shell& app) {
  const auto found = found_of(app);
  std::lock_guard guard(found->mutex);
  if (!found->release) return std::nullopt;
  return fu::update_info(*found->release);
}

tl::expected<fin_app::updates::UpdateSettings, std::string> settings(Books& books,
                                                                     const Setup& setup) {
  auto page = books.read([&](const fin_app::App& app) {
    return fin_app::updates::update_settings(app, setup.running_version, built_in(setup));
  });
  if (!page) return tl::unexpected(page.error().text());
  return *page;
}

tl::expected<fin_app::updates::UpdateSettings, std::string> set_update_auto_check(
    Books& books, const Setup& setup, bool on) {
  // The lock lasts only to the end of this initialiser, so it is free again when `settings` reads
  // the books. The answer comes from the books, not from `on`.
  if (auto set = fin_app::updates::set_update_auto_check(*books.lock(), on); !set)
    return tl::unexpected(set.error().text());
  return settings(books, setup);
}

}  // namespace marlow_desktop_lib::updates
