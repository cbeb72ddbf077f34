// commands/services/application.cpp: the application's own screens: About, notifications, the
// Downloads folder, the page's log lines and the log viewer, the terms, erase-all, the first-run
// checklist, the Connections page and the notice of where secrets are kept.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "build_info.hpp"
#include "commands/registry.hpp"
#include "connections_commands.hpp"
#include "fin_app/books/setup.hpp"
#include "fin_app/services/erase.hpp"
#include "fin_app/services/terms.hpp"
#include "fin_core/text.hpp"
#include "fin_log/log.hpp"
#include "paths.hpp"
#include "secret_backend.hpp"

namespace marlow_desktop_lib::commands {

namespace {

// The largest number of lines `log_tail` answers.
constexpr std::size_t kMaxTailLines = 2000;

// {"build","commit","mode","name","version"}.
Reply<fin_core::json::Json> app_info(shell::Shell&) {
  // A general map, so the keys come out sorted.
  fin_core::json::Json info = fin_core::json::Json::object();
  info["build"] = build::build_number;
  info["commit"] = build::commit;
  info["mode"] = "private";
  info["name"] = "Marlow";
  info["version"] = build::version;
  return info;
}

// Shows the heads-up notification for `count` new heads-ups.
Reply<void> os_notify(shell::Shell& app, std::uint32_t count) {
  const std::string_view body = count == 1
                                    ? "Your plan has a new heads-up. Open Marlow to see it."
                                    : "Your plan has new heads-ups. Open Marlow to see them.";
  return detail::as_reply(app.notifier().show("Marlow", body));
}

Reply<std::optional<std::string>> downloads_folder(shell::Shell&) {
  const auto folder = paths::downloads_folder();
  std::error_code ec;
  if (!folder || !std::filesystem::is_directory(*folder, ec)) return std::nullopt;
  return folder->string();
}

Reply<void> client_log(std::string level, std::string source, std::string message) {
  fin_log::from_ui(level, source, message);
  return {};
}

Reply<std::optional<std::string>> log_folder() {
  const auto folder = fin_log::dir();
  if (!folder) return std::nullopt;
  return folder->string();
}

Reply<std::string> log_tail(std::size_t lines) {
  return fin_log::tail(std::clamp<std::size_t>(lines, 1, kMaxTailLines));
}

// Set once the person has seen where secrets are kept without a secret service.
constexpr std::string_view kSecretsNoticeSeen = "notice.secrets_file_seen";

// The file that holds the database key and bank tokens when no secret service answers, until
// the person has seen the notice; null with a secret service, or once seen.
Reply<std::optional<std::string>> secrets_notice(shell::Shell& app) {
  const auto file = app.state().shared<keychain::SecretsFile>();
  const auto books = books_of(app);
  if (!file || !books) return std::nullopt;
  MARLOW_ASSIGN_OR_RETURN(
      auto seen, reply(fin_app::from_store(books->lock()->db().get_setting(kSecretsNoticeSeen))));
  if (seen) return std::nullopt;
  return fin_core::text::valid_utf8(file->path.string());
}

fin_app::Result<void> dismiss_secrets_notice(fin_app::App& app) {
  return fin_app::from_store(app.db().set_setting(kSecretsNoticeSeen, "seen"));
}

}  // namespace

Table application() {
  using fin_app::App;
  static constexpr Command kRows[] = {
      quick<&app_info>("app_info"),
      quick<&os_notify>("os_notify", "count"),
      quick<&downloads_folder>("downloads_folder"),
      quick<&client_log>("client_log", "level", "source", "message"),
      quick<&log_folder>("log_folder"),
      quick<&log_tail>("log_tail", "lines"),
      quick<&fin_app::terms::terms_acceptance>("terms_acceptance"),
      quick<&fin_app::terms::accept_terms>("accept_terms", "version"),
      // Answers what stays on disk (backups, exports, the document library), so the person
      // knows.
      quick<&fin_app::erase::erase_all_data>("erase_all_data", "confirm"),
      quick<&fin_app::setup::setup_progress>("setup_progress"),
      quick<&marlow_desktop_lib::connections>("connections"),
      quick<&secrets_notice>("secrets_notice"),
      quick<&dismiss_secrets_notice>("dismiss_secrets_notice"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
