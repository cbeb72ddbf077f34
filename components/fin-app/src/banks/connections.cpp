// connections.cpp: the Connections page's twelve rows over the settings of the moment.
//
// The assistants' access keeps no setting in these books yet; its row reads as off until it does.
#include "fin_app/banks/connections.hpp"

#include <algorithm>

#include "fin_app/ai/ospreyai.hpp"
#include "fin_app/app.hpp"
#include "fin_app/backups/db_backup.hpp"
#include "fin_app/banks/bank.hpp"
#include "fin_app/banks/company_logos.hpp"
#include "fin_app/reports/recap.hpp"
#include "fin_app/services/updates.hpp"
#include "fin_app/sync/sync.hpp"
#include "fin_core/text.hpp"
#include "fin_plaid/linked_item.hpp"
#include "osprey_backup/cloud.hpp"

namespace fin_app::connections {

namespace {

// Also compared, not just shown: the private mode test below takes a row with this host as one
// that sends nothing out.
constexpr std::string_view kThisComputer = "this computer";
// Shown as the host of the household and backup rows while no folder or service is known.
constexpr std::string_view kSyncedFolder = "A folder a cloud service syncs";
// This name and the next each serve three times: as the row's title, as its key in the needs table
// and as an exception in the private mode test. Sharing one constant keeps the three from drifting
// apart.
constexpr std::string_view kUpdateCheck = "Update check";
constexpr std::string_view kUsage = "Anonymous usage statistics";

// An absent setting gives empty text, while a failed read stays an error.
Result<std::string> setting_text(const App& app, std::string_view key) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(key)));
  return text.value_or(std::string());
}

// What the rows read of the settings.
struct Readings {
  bool local_model = false;
  bool bank_active = false;
  bool cloud_ai = false;
  // Starts as true because an absent setting means the check is on.
  bool auto_update = true;
  // The cloud service's name, not the folder's path; empty when backups stay out of cloud storage,
  // which makes its row read as not in use.
  std::optional<std::string> backup_cloud;
  bool assistant_access = false;
  bool recap = false;
  // Does two jobs: its presence says that a household is joined, and its text is the host shown.
  std::optional<std::string> household_folder;
  bool logos = false;
};

// The first failing read ends the whole, so the page is not built from half the settings, where a
// default could show a service as off that is on.
Result<Readings> read(const App& app) {
  Readings r;
  MARLOW_ASSIGN_OR_RETURN(auto endpoint, setting_text(app, "model_endpoint"));
  MARLOW_TRY(setting_text(app, "model_name"));
  // Trimmed first, so an address of spaces alone counts as not set.
  r.local_model = !fin_core::text::trim(endpoint).empty();
  MARLOW_ASSIGN_OR_RETURN(auto items, bank::items(app));
  // One active item is enough; a list holding only paused items reads as not in use.
  r.bank_active = std::any_of(items.begin(), items.end(), [](const bank::LinkedItem& item) {
    return item.status == fin_plaid::kActive;
  });
  MARLOW_ASSIGN_OR_RETURN(auto auto_check,
                          from_store(app.db().get_setting(updates::kAutoCheckSetting)));
  // Only the exact text "off" turns it off; an absent setting or any other text leaves it on. The
  // logos switch works the other way round and needs "on".
  r.auto_update = !auto_check || *auto_check != "off";
  MARLOW_ASSIGN_OR_RETURN(auto backups, db_backup::backup_settings(app));
  // With no folder chosen, or one in which no cloud service is recognised, this stays empty and
  // the backup row reads as off.
  if (backups.folder) r.backup_cloud = osprey_backup::cloud::cloud_service(*backups.folder);
  MARLOW_ASSIGN_OR_RETURN(auto logos, company_logos::on(app));
  r.logos = logos;
  MARLOW_ASSIGN_OR_RETURN(auto ai, ospreyai::settings(app));
  // All three must hold: the mode is cloud, consent was given and at least one feature runs on the
  // cloud engine. Cloud mode with consent but every feature on another engine gives false, as
  // nothing would be sent.
  r.cloud_ai = ai.mode == "cloud" && ai.consented &&
               std::any_of(ai.features.begin(), ai.features.end(),
                           [](const ospreyai::FeatureEngine& f) { return f.engine == "cloud"; });
  MARLOW_ASSIGN_OR_RETURN(auto notice, recap::recap_notice(app));
  r.recap = notice.on;
  MARLOW_ASSIGN_OR_RETURN(auto household, sync::secrets(app));
  // No secrets means no household, and the folder then stays empty.
  if (household) r.household_folder = (household)->folder;
  return r;
}

}  // namespace

Result<Connections> connections(const App& app, const Hosts& hosts) {
  MARLOW_ASSIGN_OR_RETURN(auto readings, read(app));
  const Readings& r = readings;
  Connections page;
  // Each row gives its name, host, what it sends, when it does so, and whether it is in use, in
  // that order. A name written out here must match its entry in the needs table letter for letter,
  // or the row stays listed even when its host is empty. Rows that act only on a button press are
  // fixed at false, and the usage row at true.
  page.items = {
      {"Household sync", r.household_folder.value_or(std::string(kSyncedFolder)),
       "What you share with your partner's Marlow: shared accounts and their transactions, "
       "Balance only accounts' balances, shared settings, budgets and plans. Sealed with a key "
       "only your two computers hold, so the cloud service can't read them. Private accounts "
       "never go.",
       "Off until you start or join a household in Settings, Household. Then every few minutes "
       "while Marlow is open",
       r.household_folder.has_value()},
      {"Backups in cloud storage", r.backup_cloud.value_or(std::string(kSyncedFolder)),
       "Scheduled backups of your database, encrypted with the key in this computer's keychain, "
       "so the service stores them but can't read them. Backups go to a folder on this computer "
       "unless you choose one that a cloud service syncs.",
       "Only if you choose a synced folder in Settings, Backups. Then on your backup schedule",
       r.backup_cloud.has_value()},
      {"Built-in model download", hosts.model_files,
       "A request for the model file, which shows your internet address. None of your financial "
       "data.",
       "Only when you press Download", false},
      {"Model on this computer", std::string(kThisComputer),
       "Questions and scrubbed text to a model you run yourself. It never leaves this computer.",
       "Only if you set a local model address", r.local_model},
      {"Osprey AI cloud", hosts.cloud_ai + ", on Amazon Web Services in the US",
       "Only what an AI feature set to Cloud needs: your question, merchant names, amounts and "
       "dates, or category totals. Names, email addresses and phone numbers are replaced first "
       "unless you turn that off. Account and routing numbers, bank sign-ins and your files never "
       "go. Nothing is kept after the reply.",
       "Off until you choose Osprey AI cloud in Settings, AI. Then only when you use a feature "
       "set to Cloud",
       r.cloud_ai},
      {"AI assistants (MCP)",
       "An assistant app you set up, such as Claude Desktop, and that app's AI service",
       "Whatever an assistant you connected asks Marlow for: balances, transactions, budgets, "
       "plan results and tax estimates. Marlow answers only on this computer, but a cloud "
       "assistant sends what it reads to its own service. Marlow can't see or limit what happens "
       "after that. Every request is listed in Settings, Assistants.",
       "Off until you turn it on in Settings, Assistants. Then whenever a connected assistant "
       "asks",
       r.assistant_access},
      {"Company logos",
       "Each company's own website, such as " + hosts.company_examples[0] + " or " +
           hosts.company_examples[1],
       "A request for the company's home page and icon, only for companies in your accounts, "
       "bills and transactions. It shows your internet address to that company's site. None of "
       "your financial data. The pictures are kept on this computer.",
       "Off until you turn on Company logos here. Then once for each company that shows up, and "
       "again after 30 days if its site had none",
       r.logos},
      {std::string(kUsage), hosts.feedback,
       "Which features were used, opened or left unfinished, with Marlow's version, your "
       "operating system and the week you installed it. No name, email address or identifier, "
       "and none of your financial data: no amounts, names, files or text. It is part of the "
       "terms and can't be turned off.",
       "Once a day, in every mode including Private mode, after you accept the terms", true},
      {std::string(kUpdateCheck), hosts.updates,
       "A request for the list of the newest Marlow version, which shows your internet address, "
       "Marlow's version and your operating system. None of your financial data. Updates are "
       "checked against Marlow's signature before anything is installed.",
       "When Marlow opens and every 6 hours while it is open, in every mode including Private "
       "mode. Turn it off in About; you can still check by hand",
       r.auto_update},
      {"Send feedback", hosts.feedback,
       "Only what you write in the feedback form: your star rating, your words, and your email "
       "if you add it, with Marlow's version and your operating system. None of your financial "
       "data.",
       "Only when you press Send", false},
      {"Monday recap email", hosts.feedback + ", then Amazon's email service",
       "Your email address, and once a week a request to email you that your recap is ready. The "
       "email has no figures; your recap stays on this computer.",
       "Off until you turn on Email me on Mondays in the recap. Then once a week", r.recap},
      {"Bank connections (Plaid)", "Marlow's bank sync service, then " + hosts.aggregator,
       "A bank sign-in token goes to Marlow's bank sync service, which asks Plaid for your "
       "transactions and passes them back to this computer. Once for each bank it also asks "
       "Plaid for the bank's name, logo and colour, for your account list. Plaid sees your bank "
       "sign-in; Marlow never does.",
       "Off until you connect a bank. Then about once a day, or when you press Sync",
       r.bank_active},
  };
  // Only the rows of services this build can reach are listed.
  const std::pair<std::string_view, const std::string*> needs[] = {
      {"Built-in model download", &hosts.model_files},
      {"Osprey AI cloud", &hosts.cloud_ai},
      {kUsage, &hosts.feedback},
      {kUpdateCheck, &hosts.updates},
      {"Send feedback", &hosts.feedback},
      {"Monday recap email", &hosts.feedback},
      {"Bank connections (Plaid)", &hosts.bank_sync},
  };
  // The test looks at the host setting itself, not at the row's text, which may have words added
  // to it and so is not empty. One host can carry several rows: an empty feedback host drops the
  // usage, feedback and recap rows together. A row with no entry in the table, such as household
  // sync or company logos, is always kept.
  std::erase_if(page.items, [&](const Connection& c) {
    return std::any_of(std::begin(needs), std::end(needs),
                       [&](const auto& n) { return n.first == c.name && n.second->empty(); });
  });
  // Must follow the removal above, so a row that is not listed cannot break private mode. The
  // update check and usage rows are passed over since they run in every mode, and a local model
  // since its host is this computer. With a local model and the update check on, the page is still
  // private; turning on company logos as well makes it not private.
  page.private_mode = std::none_of(page.items.begin(), page.items.end(), [](const Connection& c) {
    return c.in_use && c.host != kThisComputer && c.name != kUpdateCheck && c.name != kUsage;
  });
  return page;
}

fin_core::json::OrderedJson to_json(const Connection& row) {
  fin_core::json::OrderedJson out;
  out["name"] = row.name;
  out["host"] = row.host;
  out["sends"] = row.sends;
  // The JSON keys inUse here and private in the page are spelled differently from the fields they
  // come from, so renaming a field must not change them.
  out["inUse"] = row.in_use;
  out["when"] = row.when;
  return out;
}

fin_core::json::OrderedJson to_json(const Connections& page) {
  fin_core::json::OrderedJson out;
  out["private"] = page.private_mode;
  // Set to an array before the loop, so a page without rows still gives an empty list. The
  // reference makes the loop fill the array inside out and not a copy.
  auto& items = out["items"] = fin_core::json::OrderedJson::array();
  for (const Connection& row : page.items) items.push_back(to_json(row));
  return out;
}

}  // namespace fin_app::connections
