// store_fixture.cpp: the small store the assistant-server check talks to, made the way the
// desktop program makes its own (data folder, key in the user's secret store, encrypted file), with
// assistant access on. Run with the check's HOME; prints nothing on success.
#include <cstdio>

#include "build_info.hpp"
#include "fin_app/app.hpp"
#include "fin_app/assistants/assistant_access.hpp"
#include "fin_core/clock.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/manual.hpp"
#include "keychain.hpp"
#include "keystore.hpp"
#include "paths.hpp"

namespace {

int fail(const std::string& text) {
  std::fprintf(stderr, "store fixture: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main() {
  namespace lib = marlow_desktop_lib;
  const auto folder = lib::paths::data_folder(lib::build::bundle_identifier);
  if (!folder) return fail("no data folder");
  if (auto made = lib::paths::make_private_folder(*folder); !made) return fail(made.error());
  lib::OsKeyStore keys;
  auto db = lib::keystore::open_private(*folder / "marlow.db", keys);
  if (!db) return fail(db.error());
  fin_app::App app(std::move(*db), std::make_shared<fin_core::SystemClock>());
  auto account =
      fin_db::accounts::add_account(app.db(), "Checking", "checking", std::nullopt, std::nullopt);
  if (!account) return fail(account.error().text());
  struct Line {
    const char* day;
    std::int64_t cents;
    const char* payee;
    std::optional<std::string> category;
  };
  const Line lines[] = {
      {"2026-11-02", 500'000, "Acme Payroll", "Salary"},
      {"2026-11-03", -450, "Blue Bottle Coffee", std::nullopt},
      {"2026-11-05", -8'000, "Corner Grocer", "Groceries"},
      {"2026-11-09", -520, "Blue Bottle Coffee", std::nullopt},
  };
  for (const auto& line : lines) {
    const fin_db::ledger::NewTxn row{
        *account,    *fin_core::day::parse_day(line.day), line.cents, line.payee, "", line.category,
        std::nullopt};
    if (auto added = fin_db::manual::add_manual_txn(app.db(), row); !added)
      return fail(added.error().text());
  }
  if (auto on = fin_app::assistant_access::set_access(app, true); !on)
    return fail(on.error().text());
  return 0;
}
