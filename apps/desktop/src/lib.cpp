// lib.cpp: choosing the mode, the desktop start-up and the setup step.
#include "lib.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <variant>

#include <fmt/format.h>

#include "backups.hpp"
#include "build_info.hpp"
#include "crash.hpp"
#include "deep_link.hpp"
#include "fin_ai/manager.hpp"
#include "fin_app/ai/ai_chain.hpp"
#include "fin_app/assistants/mcp.hpp"
#include "fin_app/kept_ids.hpp"
#include "fin_app/library/library.hpp"
#include "fin_app/services/updates.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/money.hpp"
#include "fin_log/log.hpp"
#include "fin_ocr/tesseract.hpp"
#include "household_sync.hpp"
#include "keychain.hpp"
#include "models.hpp"
#include "osprey_ai.hpp"
#include "paths.hpp"
#include "recap_notice.hpp"
#include "scan_thread.hpp"
#include "secret_backend.hpp"
#include "services.hpp"
#include "single_instance.hpp"
#include "updates.hpp"
#include "usage.hpp"

namespace marlow_desktop_lib {

namespace fs = std::filesystem;

bool wants_mcp(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg == "--mcp") return true;
  }
  return false;
}

bool debug_logging(const char* value) {
  return value != nullptr && std::strcmp(value, "debug") == 0;
}

McpSource mcp_source(fin_core::ports::KeyStore& keys) {
  const auto folder = paths::data_folder(build::bundle_identifier);
  if (!folder) return {std::nullopt, "Marlow could not find its data folder on this computer."};
  const fs::path store = *folder / "marlow.db";
  struct stat metadata {};
  if (::stat(store.c_str(), &metadata) != 0) {
    return {std::nullopt,
            "Marlow has no data yet. Open the Marlow app once and import a statement first."};
  }
  auto db = keystore::open_existing(store, keys);
  if (!db) return {std::nullopt, fmt::format("Marlow could not open its database: {}", db.error())};
  return {std::move(*db), {}};
}

std::optional<std::string> bare_session_bus(
    const std::function<std::optional<std::string>(std::string_view)>& env, const fs::path& root,
    unsigned uid) {
  if (env("DBUS_SESSION_BUS_ADDRESS") || env("XDG_RUNTIME_DIR")) return std::nullopt;
  const fs::path folder = root / std::to_string(uid);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid ||
      (info.st_mode & 077) != 0) {
    return std::nullopt;
  }
  const fs::path bus = folder / "bus";
  if (::lstat(bus.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != uid) {
    return std::nullopt;
  }
  return "unix:path=" + bus.string();
}

namespace {

// The database key as the assistant server reads it: from the Secret Service when one answers
// and holds it, else from the file of secrets. It never stores one.
class HeadlessKeys final : public fin_core::ports::KeyStore {
 public:
  tl::expected<std::optional<std::string>, std::string> get() override {
    const std::string service(build::keychain_service);
    std::optional<std::string> failure;
    if (auto bus = keychain::secret_service()) {
      auto key = keychain::Service(service, *bus).read(keychain::database_key_item);
      if (key && *key) return key;
      if (!key) failure = key.error();
    }
    // Only a file that is there: reading one would make its folder.
    if (const auto folder = paths::config_folder(build::bundle_identifier);
        folder && fs::exists(*folder / "secrets.json")) {
      auto file = keychain::secret_file(*folder);
      auto key = keychain::Service(service, *file).read(keychain::database_key_item);
      if (!key || *key) return key;
    }
    if (failure) return tl::unexpected(*failure);
    return std::optional<std::string>();
  }
  tl::expected<void, std::string> set(std::string_view) override {
    return tl::unexpected(std::string("the assistant server never stores a key"));
  }
};

}  // namespace

int run_mcp() {
  // Headless: no crash hook, log, threads of ours, window or single-instance check. Nothing but
  // answers may reach standard output.
  const auto env = [](std::string_view name) { return paths::env(std::string(name).c_str()); };
  if (auto bus = bare_session_bus(env, "/run/user", ::geteuid())) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->c_str(), 0);
  }
  HeadlessKeys keys;
  McpSource source = mcp_source(keys);
  std::ios::sync_with_stdio(false);
  tl::expected<void, std::string> served;
  if (source.db) {
    // A bare application: no completer, no cloud, no embedded model, so Ask and what-if use the
    // rules and no outside text leaves the computer. It writes no lines, so it leaves the history
    // actor as the desktop set it.
    fin_app::App app(std::move(*source.db), std::make_shared<fin_core::SystemClock>(),
                     fin_app::App::ActorAtStart::Keep);
    served = fin_app::mcp::serve(std::cin, std::cout, app);
  } else {
    served = fin_app::mcp::serve_unavailable(std::cin, std::cout, source.reason);
  }
  if (!served) {
    std::fprintf(stderr, "marlow --mcp: %s\n", served.error().c_str());
    return 1;
  }
  return 0;
}

std::string could_not_start(std::string_view error) {
  return fmt::format("Marlow could not start: {}", error);
}

void place_application(shell::Shell& app, fin_db::Db db, const fs::path& data_folder) {
  fin_app::App books(std::move(db), std::make_shared<fin_core::SystemClock>());
  // The default library is resolved once, here; it is afterwards opened with no link followed.
  fin_app::library::with_library(books, fin_core::file_io::resolved(fin_app::library::marlow_root(
                                            paths::documents_folder(), data_folder)));
  // A failed move leaves the older files where they are; the next start tries again.
  if (auto moved = fin_app::library::adopt_old_statements(
          books, fin_app::library::default_root(data_folder));
      !moved) {
    std::fprintf(stderr, "could not move earlier statements: %s\n", moved.error().text().c_str());
  }
  books.set_ocr(fin_ocr::system_engine());
  fin_app::ai_chain::refresh_interpreter(books);
  // Ids the household and the goals lack are written once, here, so that reads beside the
  // writer, which may not write, answer the same ids each time.
  if (auto kept = fin_app::keep_ids(books); !kept)
    std::fprintf(stderr, "could not keep the books' ids: %s\n", kept.error().text().c_str());
  auto cloud = osprey_ai::OspreyCloud::make(std::string(build::version));
  fin_app::ai_chain::set_cloud_backend(books, cloud);
  app.state().manage(std::move(cloud));
  app.state().manage(std::make_shared<Books>(std::move(books)));
}

tl::expected<void, std::string> setup(shell::Shell& app, fin_core::ports::KeyStore& keys) {
  const auto fail = [](std::string error) -> tl::expected<void, std::string> {
    write_startup_note(could_not_start(error));
    return tl::unexpected(std::move(error));
  };
  auto data = app.app_data_folder();
  if (!data) return fail(data.error());
  auto services_file = paths::config_folder(build::bundle_identifier);
  if (services_file) *services_file /= "services.json";
  auto service_settings = services::load(services_file);
  if (!service_settings) return fail(service_settings.error());
  services::place(std::move(*service_settings));
  if (auto made = paths::make_private_folder(*data); !made) {
    return fail(fmt::format("cannot create {}: {}", data->string(), made.error()));
  }
  if (auto log = fin_log::init(*data / "Logs", debug_logging(std::getenv("MARLOW_LOG"))); !log) {
    std::fprintf(stderr, "could not start the log: %s\n", log.error().c_str());
  }
  keychain::marker_path().set(*data / "keychain-resaved");
  auto db = keystore::open_private(*data / "marlow.db", keys);
  if (!db) return fail(db.error());
  place_application(app, std::move(*db), *data);
  if (auto file = keychain::system_secrets_file())
    app.state().manage(std::make_shared<keychain::SecretsFile>(std::move(*file)));
  // What a snapshot or an export cut short by a crash left behind: nothing writes there yet.
  backups::remove_interrupted(app, *books_of(app));
  if (const auto exports = fin_core::file_io::open_folder_no_links(*data / "Exports")) {
    if (const auto removed = fin_core::remove_interrupted_writes(exports->get()); removed > 0)
      fin_log::info("marlow_desktop_lib", "Removed {} file(s) of an interrupted export", removed);
  }
  usage::start(app, *data);
  updates::start(app);
  backups::start(app, books_of(app));
  household_sync::start(books_of(app));
  monday_notice::start(books_of(app));
  // The pending bank link is placed here.
  app.state().manage(std::make_shared<fin_ai::manager::DownloadState>());
  migrate_models(*data);
  attach_model(app);
  deep_link::setup(app);
  // The scan thread, last: its daily bank sync reaches the links placed above.
  scan_thread::start(app, books_of(app));
  return {};
}

namespace {

// SIGINT, SIGTERM and SIGHUP end the main loop. Their handler, which may run on any thread
// (libraries start threads of their own), only writes a byte to a pipe; a thread of ours
// reads it and asks the loop to quit.
int quit_pipe[2] = {-1, -1};

void on_quit_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(quit_pipe[1], &byte, 1);
}

void watch_quit_signals(shell::Shell& app) {
  if (::pipe2(quit_pipe, O_CLOEXEC) != 0) return;
  std::thread([&app] {
    char byte = 0;
    while (::read(quit_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    app.quit();
  }).detach();
  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// Second starts, passed from the single-instance thread to the shell's main thread.
class Handoff {
 public:
  void deliver(std::vector<std::string> args, std::string cwd) {
    std::lock_guard guard(mutex_);
    if (app_ == nullptr) {
      waiting_.emplace_back(std::move(args), std::move(cwd));
    } else {
      post(std::move(args), std::move(cwd));
    }
  }

  void attach(shell::Shell& app) {
    std::lock_guard guard(mutex_);
    app_ = &app;
    for (auto& [args, cwd] : waiting_) post(std::move(args), std::move(cwd));
    waiting_.clear();
  }

 private:
  void post(std::vector<std::string> args, std::string cwd) {
    shell::Shell* app = app_;
    app->post([app, args = std::move(args), cwd = std::move(cwd)] {
      deep_link::on_second_start(*app, args, cwd);
    });
  }

  std::mutex mutex_;
  shell::Shell* app_ = nullptr;
  std::vector<std::pair<std::vector<std::string>, std::string>> waiting_;
};

}  // namespace

Books::Guard stop_cleanly(Books& books) {
  auto held = books.lock();
  // The store is never closed (the process ends under this lock), so what its close would keep
  // is kept here, before the fold, so that the file alone holds it too.
  held->db().keep_for_next_open();
  if (auto folded = held->db().checkpoint(); !folded)
    fin_log::warn("marlow_desktop_lib", "the write-ahead log was not folded in at the stop: {}",
                  folded.error().text());
  return held;
}

int run(int argc, char** argv) {
  // Everything the program creates, through any library, is the user's alone: files 0600,
  // folders 0700. Money is private even where the data folder's own mode does not reach (a
  // copy of a file, an export, a snapshot).
  ::umask(077);
  std::vector<std::string> args(argv, argv + argc);
  if (wants_mcp(args)) return run_mcp();

  install_crash_hook();
  ::signal(SIGPIPE, SIG_IGN);  // a closed peer is an error value, not the end of the program

  // One running copy per data folder, settled before anything else starts: a second copy only
  // hands its arguments over. What arrives before the shell exists waits for it.
  auto handoff = std::make_shared<Handoff>();
  std::unique_ptr<SingleInstance> instance;
  if (const auto data = paths::data_folder(build::bundle_identifier)) {
    auto acquired = SingleInstance::acquire(
        *data, args, [handoff](std::vector<std::string> other, std::string cwd) {
          handoff->deliver(std::move(other), std::move(cwd));
        });
    if (!acquired) {
      write_startup_note(could_not_start(acquired.error()));
      fatal(could_not_start(acquired.error()));
    }
    if (std::holds_alternative<SingleInstance::HandedOver>(*acquired)) return 0;
    instance = std::move(std::get<std::unique_ptr<SingleInstance>>(*acquired));
  }

  shell::Shell app(shell::make_main_loop(), args);
  watch_quit_signals(app);
  handoff->attach(app);

  app.set_invoke_handler(command_handler(app));
  OsKeyStore keys;
  if (auto ready = setup(app, keys); !ready) fatal(could_not_start(ready.error()));
  if (auto served = app.serve(); !served) {
    fatal(fmt::format("error while running Marlow: {}", served.error()));
  }
  app.run();
  std::optional<Books::Guard> held;
  if (const auto books = books_of(app)) held.emplace(stop_cleanly(*books));
  // No other shut-down step: the process ends, and every thread with it.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace marlow_desktop_lib
