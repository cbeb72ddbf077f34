// commands/backups/backups.cpp: the Backups page: the encrypted snapshots and the portable backup.
// Each takes the application handle and reaches the books through managed state; the snapshot, the
// export and the restore run on the worker pool.
#include "backups.hpp"
#include "commands/registry.hpp"
#include "dialog_commands.hpp"
#include "fin_app/backups/backup.hpp"
#include "fin_app/backups/db_backup.hpp"
#include "fin_app/kept_ids.hpp"
#include "fin_core/text.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_app::db_backup::BackupSettings>
    : RecordReader<fin_app::db_backup::BackupSettings, &fin_app::db_backup::BackupSettings::read> {
};

namespace commands {

namespace {

using OrderedJson = fin_core::json::OrderedJson;

// Runs `work` with the books, or refuses the command before they are placed.
template <class Work>
auto with_books(shell::Shell& app, std::string_view command, Work work)
    -> decltype(work(std::declval<Books&>())) {
  const auto books = books_of(app);
  if (!books) return tl::unexpected(state_not_managed("app", command));
  return work(*books);
}

// Each answers the overview's JSON: {"settings","status","folder","defaultFolder","nextRun",
// "cloudService","backups"}.
Reply<OrderedJson> as_json(Reply<backups::BackupOverview> overview) {
  if (!overview) return tl::unexpected(std::move(overview.error()));
  return overview->json();
}

Reply<OrderedJson> backup_overview(shell::Shell& app) {
  return with_books(app, "backup_overview",
                    [&](Books& books) { return as_json(backups::backup_overview(app, books)); });
}

Reply<OrderedJson> set_backup_settings(shell::Shell& app,
                                       fin_app::db_backup::BackupSettings settings) {
  return with_books(app, "set_backup_settings", [&](Books& books) {
    return as_json(backups::set_backup_settings(app, books, settings));
  });
}

Reply<void> open_backup_folder(shell::Shell& app) {
  return with_books(app, "open_backup_folder",
                    [&](Books& books) { return backups::open_backup_folder(app, books); });
}

// The snapshot is written under the books' lock.
Reply<OrderedJson> back_up_now(shell::Shell& app) {
  return with_books(app, "back_up_now",
                    [&](Books& books) { return as_json(backups::back_up_now(app, books)); });
}

// The portable backup written into "Exports" in the data folder; its path.
Reply<std::string> export_backup(shell::Shell& app) {
  MARLOW_ASSIGN_OR_RETURN(auto data, app.app_data_folder());
  return with_books(app, "export_backup", [&](Books& books) -> Reply<std::string> {
    MARLOW_ASSIGN_OR_RETURN(auto written, reply(books.read([&](const fin_app::App& app) {
                              return fin_app::backup::export_backup(app, data / "Exports");
                            })));
    return fin_core::text::valid_utf8(written.string());
  });
}

// The file's bytes merged into the books; bytes that are not UTF-8 are refused before the books
// are touched.
Reply<fin_app::backup::RestoreReport> restore_backup(shell::Shell& app,
                                                     std::vector<std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!fin_core::text::is_valid_utf8(text))
    return tl::unexpected(std::string("That file isn't a Marlow backup."));
  return with_books(app, "restore_backup", [&](Books& books) {
    auto books_now = books.lock();
    auto report = fin_app::backup::restore_backup(*books_now, text);
    // A household or goals from an older file may lack ids; the reads beside the writer cannot
    // write them, so they are written here, as they are when the books open.
    if (report) (void)fin_app::keep_ids(*books_now);
    return reply(std::move(report));
  });
}

}  // namespace

Table backups() {
  static constexpr Command kRows[] = {
      quick<&backup_overview>("backup_overview"),
      quick<&set_backup_settings>("set_backup_settings", "settings"),
      quick<&open_backup_folder>("open_backup_folder"),
      own<&marlow_desktop_lib::choose_backup_folder>("choose_backup_folder", Thread::Blocking),
      blocking<&back_up_now>("back_up_now"),
      blocking<&export_backup>("export_backup"),
      blocking_large<&restore_backup>("restore_backup", "bytes"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
