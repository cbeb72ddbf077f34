// app_commands.cpp: the commands of the application's own screens: About, notifications, the
// Downloads folder, the page's log lines and the log viewer, the terms, erase-all and the
// first-run checklist.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "build_info.hpp"
#include "commands.hpp"
#include "fin_log/log.hpp"
#include "paths.hpp"

namespace marlow_desktop_lib {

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

Notice heads_up_notice(std::uint32_t count) {
  if (count == 1) return {"Marlow", "Your plan has a new heads-up. Open Marlow to see it."};
  return {"Marlow", "Your plan has new heads-ups. Open Marlow to see them."};
}

Reply<void> os_notify(shell::Shell& app, std::uint32_t count) {
  const Notice notice = heads_up_notice(count);
  return app.notifier().show(notice.title, notice.body);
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

Reply<std::optional<fin_app::terms::TermsAcceptance>> terms_acceptance(Books& books) {
  return reply(books.lock()->terms_acceptance());
}

Reply<fin_app::terms::TermsAcceptance> accept_terms(Books& books, std::string version) {
  return reply(books.lock()->accept_terms(version));
}

// Answers what stays on disk (backups, exports, the document library), so the person knows.
Reply<std::string> erase_all_data(Books& books, std::string confirm) {
  return reply(books.lock()->erase_all_data(confirm));
}

Reply<fin_app::setup::Setup> setup_progress(Books& books) {
  return reply(books.lock()->setup_progress());
}

}  // namespace marlow_desktop_lib
