// sync_privacy.cpp: what of this computer's books reaches the partners (the sending plan, with
// private lines masked and rows taken back when they stop being visible), and which partner
// writes may reach this computer's books.
#include <set>

#include "fin_app/books/accounts.hpp"
#include "fin_app/sync/sync.hpp"
#include "fin_db/gids.hpp"
#include "fin_db/outbox.hpp"
#include "fin_db/sync_apply.hpp"
#include "fin_db/visibility.hpp"
#include "sync/sync_internal.hpp"

namespace fin_app::sync {

namespace privacy = fin_sync::privacy;
using detail::Json;
using FieldValues = fin_db::sync_apply::FieldValues;

namespace detail {

// Answers two questions about the sync: may a partner's write land here, and what must go out
// after local changes. Privacy gathers an account's level and origin, and a line's account and
// private flag, and hands them to the rules in fin_sync::privacy. Planner turns a batch of outbox
// changes into Planned entries, each either one field to set or one row to take back, working
// through accounts, then lines, then documents. The passes share the levels recorded under
// kSharedAs, which tell what a change of level has to undo or send again. Planning also writes: it
// forgets the remembered fields of rows it takes back and saves the levels.
Result<std::optional<privacy::AccountHere>> Privacy::account_by_id(std::int64_t id) {
  // The levels of all accounts are read once and kept for the life of this object, so a level
  // changed afterwards is not seen through it.
  if (!levels_) {
    MARLOW_ASSIGN_OR_RETURN(levels_, fin_db::visibility::account_visibilities(app_.db()));
  }
  MARLOW_ASSIGN_OR_RETURN(const auto gid, fin_db::gids::gid_of(app_.db(), "account", id));
  privacy::AccountHere here;
  // An account with no stored level keeps the default that AccountHere starts with, and one with
  // no gid keeps the default origin.
  if (const auto it = levels_->find(id); it != levels_->end())
    here.level = *privacy::level_of(it->second.text());
  if (gid) {
    MARLOW_ASSIGN_OR_RETURN(here.from_partner,
                            fin_db::gids::sync_from_partner(app_.db(), "account", *gid));
  }
  return std::optional(here);
}

// Looks the gid up once and keeps the answer, including an empty one for a gid that names no
// account here, so many writes to one account cost one lookup. A failed read returns before
// anything is kept and is tried again on the next call.
Result<std::optional<privacy::AccountHere>> Privacy::account(std::string_view gid) {
  if (const auto kept = accounts_.find(gid); kept != accounts_.end()) return kept->second;
  MARLOW_ASSIGN_OR_RETURN(const auto id, fin_db::gids::id_of_gid(app_.db(), "account", gid));
  std::optional<privacy::AccountHere> here;
  if (id) {
    MARLOW_ASSIGN_OR_RETURN(here, account_by_id(*id));
  }
  accounts_.emplace(gid, here);
  return here;
}

// Reads the line's place on every call instead of caching it, so a line moved by an earlier write
// is judged by the account it is in now. The result is empty when the line has no place here.
Result<std::optional<privacy::LineHere>> Privacy::line(std::string_view gid) {
  MARLOW_ASSIGN_OR_RETURN(const auto place, fin_db::sync_apply::sync_txn_place(app_.db(), gid));
  if (!place) return std::optional<privacy::LineHere>();
  MARLOW_ASSIGN_OR_RETURN(auto acct, account_by_id(place->account.value));
  return std::optional(privacy::LineHere{std::move(acct), place->is_private});
}

namespace {

// Points into `fields`, so the result is good only while that map lives unchanged; null means the
// field is absent.
const Json* field_of(const FieldValues& fields, std::string_view name) {
  const auto it = fields.find(name);
  return it == fields.end() ? nullptr : &it->second;
}

}  // namespace

// An empty `field` equals none of the names compared here, so it falls through to the privacy
// rules, which take it as it is. Tables other than the three handled below are let through.
Result<bool> Privacy::may_write(std::string_view table, std::string_view gid,
                                std::optional<std::string_view> field, const Json* value) {
  // Refused for every table before any lookup, so a partner's write can't set the level an account
  // has on this computer.
  if (field == privacy::VISIBILITY) return false;
  if (table == "txn") {
    MARLOW_ASSIGN_OR_RETURN(const auto here, line(gid));
    if (!privacy::may_write_line(here, field)) return false;
    // Moving a line needs two permissions: to change it where it is, checked above, and to place
    // it in the account it goes to. A target gid unknown here reaches may_place_line as an empty
    // optional.
    if (field == "account" && value && value->is_string()) {
      MARLOW_ASSIGN_OR_RETURN(const auto into, account(value->get<std::string>()));
      return privacy::may_place_line(into);
    }
    return true;
  }
  if (table == "account") {
    MARLOW_ASSIGN_OR_RETURN(const auto here, account(gid));
    return privacy::may_write_account(here, field);
  }
  if (table == "document") {
    MARLOW_ASSIGN_OR_RETURN(const auto id, fin_db::gids::id_of_gid(app_.db(), "document", gid));
    // With no such document here there is no present link to judge.
    if (!id) return true;
    const std::string_view txn_field[] = {"txn"};
    MARLOW_ASSIGN_OR_RETURN(const auto now,
                            fin_db::outbox::sync_values(app_.db(), "document", *id, txn_field));
    // The line it is linked to now, or the one the write links it to.
    const Json* linked = field == "txn" ? value : nullptr;
    // Declared outside the block below because `linked` may point at it until the line is looked
    // up.
    Json current;
    if (!linked && now) {
      if (const auto it = now->find("txn"); it != now->end()) {
        current = Json(it->second);
        linked = &current;
      }
    }
    std::optional<privacy::LineHere> here;
    if (linked && linked->is_string()) {
      MARLOW_ASSIGN_OR_RETURN(here, line(linked->get<std::string>()));
    }
    return privacy::may_write_document(here, field);
  }
  return true;
}

// A new row has no present state to look up, so it is judged only by the account or line its own
// fields name. A document that names no line is allowed.
Result<bool> Privacy::may_create(std::string_view table, const FieldValues& fields) {
  if (table == "txn") {
    const Json* into = field_of(fields, "account");
    if (!into || !into->is_string()) return true;  // the store can't create it anyway
    MARLOW_ASSIGN_OR_RETURN(const auto here, account(into->get<std::string>()));
    return privacy::may_place_line(here);
  }
  if (table == "document") {
    const Json* linked = field_of(fields, "txn");
    if (!linked || !linked->is_string()) return true;
    MARLOW_ASSIGN_OR_RETURN(const auto here, line(linked->get<std::string>()));
    return privacy::may_write_document(here, std::nullopt);
  }
  return true;
}

}  // namespace detail

// Builds a fresh Privacy for each call, so it sees current levels but gains nothing from the
// caches across calls.
Result<bool> may_write(const App& app, std::string_view table, std::string_view gid,
                       std::optional<std::string_view> field, const Json* value) {
  detail::Privacy facts(app);
  return facts.may_write(table, gid, field, value);
}

namespace {

// The setting that holds a JSON object from account gid to the level the account was last planned
// at: "shared", "balance" or "private".
constexpr std::string_view kSharedAs = "sync.shared_as";

// Wraps each value as JSON, so that it can be compared with the remembered sync values and put in
// a Planned entry.
FieldValues plain(const fin_db::outbox::Values& values) {
  FieldValues out;
  for (const auto& [k, v] : values) out.emplace(k, Json(v));
  return out;
}

// An account as it stood when the run began; `balance` is in cents.
struct Acct {
  std::string level;
  std::int64_t id = 0;
  std::int64_t balance = 0;
};

class Planner {
 public:
  explicit Planner(App& app) : app_(app) {}

  Result<std::vector<Planned>> run(const std::vector<fin_db::outbox::Change>& changes);

 private:
  fin_db::Db& db() { return app_.db(); }

  // Plans only the fields that differ from what is remembered as synced. With payee "A" and cents
  // 500 remembered, and payee "A" and cents 700 wanted, one entry goes out, for cents. A field
  // that is remembered but not in `wanted` is left alone.
  Result<void> row(std::string_view table, std::string_view gid, const FieldValues& wanted) {
    MARLOW_ASSIGN_OR_RETURN(const auto known,
                            fin_db::sync_apply::sync_field_values(db(), table, gid));
    MARLOW_ASSIGN_OR_RETURN(const auto tomb, fin_db::sync_apply::sync_tomb(db(), table, gid));
    // After a removal, or with nothing remembered, there is no base to compare with, so every
    // wanted field is sent.
    const bool all = tomb.has_value() || known.empty();
    for (const auto& [field, value] : wanted) {
      if (!all) {
        const auto it = known.find(field);
        if (it != known.end() && fin_sync::json::same(it->second, value)) continue;
      }
      plan_.push_back(Planned{false, std::string(table), std::string(gid), field, value, {}});
    }
    return {};
  }

  // Plans the removal of a row. A row with no stamps was never synced and yields nothing, so
  // callers may ask for any row without checking whether it was sent.
  Result<void> take_back(std::string_view table, std::string_view gid) {
    MARLOW_ASSIGN_OR_RETURN(const auto ats, fin_db::sync_apply::sync_row_ats(db(), table, gid));
    if (ats.empty()) return {};
    std::optional<fin_sync::clock::Hlc> newest;
    // An empty optional compares less than any stamp, so the first one that parses is taken and
    // later ones replace it only if greater. Stamps that don't parse are passed over.
    for (const auto& [field, at] : ats)
      if (auto stamp = fin_sync::clock::hlc_parse(std::string_view(at)); stamp && stamp > newest)
        newest = std::move(stamp);
    plan_.push_back(Planned{true, std::string(table), std::string(gid), {}, nullptr, newest});
    // Without this, sending the row again later would be compared with values from before the
    // removal, and unchanged fields would be left out.
    return from_store(fin_db::sync_apply::forget_sync_fields(db(), table, gid));
  }

  Result<void> account(std::string_view gid, const Acct& acct, std::string_view level) {
    MARLOW_ASSIGN_OR_RETURN(
        const auto values,
        fin_db::outbox::sync_values(db(), "account", acct.id, fin_db::outbox::kAccountFields));
    if (!values) return {};
    FieldValues wanted = plain(*values);
    // The stored level never goes out as it is; tell_balance_only alone decides whether the
    // partners hear of one.
    wanted.erase(std::string(privacy::VISIBILITY));
    // The lines stay here, so the balance takes the place of the opening amount. With an opening
    // of 10000 and lines adding up to -2500, the partners get opening_cents 7500 and reach the
    // same total without any lines. Sharing the account whole later sends the real opening again,
    // because it differs.
    if (level == "balance") wanted["opening_cents"] = acct.balance;
    MARLOW_TRY(tell_balance_only(gid, level, wanted));
    return row("account", gid, wanted);
  }

  // The partners are told that one of this computer's accounts is shared as its balance only,
  // so they refuse lines added to it there, and told again once it is shared whole. Nothing is
  // said of an account that was never balance-only, nor of one that came from a partner.
  Result<void> tell_balance_only(std::string_view gid, std::string_view level,
                                 FieldValues& wanted) {
    MARLOW_ASSIGN_OR_RETURN(const bool from_partner,
                            fin_db::gids::sync_from_partner(db(), "account", gid));
    if (from_partner) return {};
    if (level == "balance") {
      wanted[std::string(privacy::VISIBILITY)] = "balance";
      return {};
    }
    // A row taken back and sent anew has its remembered values forgotten here, while the
    // partners may still hold "balance" for it.
    MARLOW_ASSIGN_OR_RETURN(const auto known,
                            fin_db::sync_apply::sync_field_values(db(), "account", gid));
    MARLOW_ASSIGN_OR_RETURN(const auto tomb, fin_db::sync_apply::sync_tomb(db(), "account", gid));
    // Callers pass only "balance" or "shared", so the level told here is "shared".
    if (known.contains(privacy::VISIBILITY) || tomb)
      wanted[std::string(privacy::VISIBILITY)] = level;
    return {};
  }

  Result<std::optional<FieldValues>> txn_wanted(std::int64_t id, bool is_private,
                                                bool account_from_partner) {
    MARLOW_ASSIGN_OR_RETURN(const auto values, fin_db::outbox::sync_values(
                                                   db(), "txn", id, fin_db::outbox::kTxnFields));
    if (!values) return std::optional<FieldValues>();
    FieldValues wanted = plain(*values);
    // Masking comes before row() compares, so a line that has just turned private sends its masked
    // values over the ones the partners hold.
    if (privacy::masks(is_private, account_from_partner)) privacy::mask(wanted);
    return std::optional(std::move(wanted));
  }

  // Doesn't look at the account's level: the caller must already know that the account is sent as
  // "shared".
  Result<void> plan_line(std::string_view gid, std::int64_t id, bool is_private,
                         const std::string& account_gid) {
    MARLOW_ASSIGN_OR_RETURN(const bool from_partner,
                            fin_db::gids::sync_from_partner(db(), "account", account_gid));
    MARLOW_ASSIGN_OR_RETURN(const auto wanted, txn_wanted(id, is_private, from_partner));
    if (wanted) MARLOW_TRY(row("txn", gid, *wanted));
    return {};
  }

  // Documents go before lines, and the caller takes the account back last if it goes too, so each
  // row is removed before the row it names.
  Result<void> take_back_contents(const Acct& acct) {
    MARLOW_ASSIGN_OR_RETURN(const auto documents, fin_db::sync_apply::sync_account_documents(
                                                      db(), fin_db::ledger::AccountId{acct.id}));
    for (const auto& d : documents) MARLOW_TRY(take_back("document", d.gid));
    MARLOW_ASSIGN_OR_RETURN(const auto lines, fin_db::sync_apply::sync_account_txns(
                                                  db(), fin_db::ledger::AccountId{acct.id}));
    for (const auto& l : lines) MARLOW_TRY(take_back("txn", l.gid));
    return {};
  }

  App& app_;
  std::vector<Planned> plan_;
};

// Accounts must come first: their pass settles the recorded levels and `handled`, which the line
// pass relies on. The run moves `plan_` out at the end, so a Planner serves one run.
Result<std::vector<Planned>> Planner::run(const std::vector<fin_db::outbox::Change>& changes) {
  std::map<std::string, std::string, std::less<>> shared_as;
  MARLOW_ASSIGN_OR_RETURN(const auto stored, db().get_setting(kSharedAs));
  if (stored) {
    auto value = fin_sync::json::parse(*stored);
    if (value && value->is_object()) {
      bool texts = true;
      for (const auto& [k, v] : value->items()) texts = texts && v.is_string();
      // One value that isn't text discards the whole stored map, and every account then counts as
      // having no recorded level.
      if (texts)
        for (const auto& [k, v] : value->items()) shared_as[k] = v.get<std::string>();
    }
  }
  MARLOW_ASSIGN_OR_RETURN(const auto levels, fin_db::visibility::account_visibilities(db()));
  MARLOW_ASSIGN_OR_RETURN(const auto rows, accounts::list(app_));
  std::map<std::string, Acct, std::less<>> accts;
  for (const auto& a : rows) {
    MARLOW_ASSIGN_OR_RETURN(const auto gid, fin_db::gids::gid_of(db(), "account", a.id));
    // An account with no gid can't be named to the partners, so it and its lines stay out of the
    // plan.
    if (!gid) continue;
    const auto it = levels.find(a.id);
    accts[*gid] =
        Acct{it == levels.end() ? "shared" : std::string(it->second.text()), a.id, a.balance_cents};
  }
  // The level each account is sent at, by gid and by row id.
  std::map<std::string, std::string, std::less<>> send;
  std::map<std::int64_t, std::string> gid_by_id;
  for (const auto& [gid, acct] : accts) {
    MARLOW_ASSIGN_OR_RETURN(const bool from_partner,
                            fin_db::gids::sync_from_partner(db(), "account", gid));
    // An account that came from a partner is sent as "shared" whatever its level here.
    send[gid] = from_partner ? "shared" : acct.level;
    gid_by_id[acct.id] = gid;
  }
  // Accounts already dealt with in this run, so that the later passes don't plan them a second
  // time.
  std::set<std::string, std::less<>> handled;

  for (const auto& c : changes) {
    if (c.table != "account") continue;
    handled.insert(c.gid);
    if (c.deleted) {
      MARLOW_TRY(take_back("account", c.gid));
      shared_as.erase(c.gid);
      continue;
    }
    const auto it = accts.find(c.gid);
    if (it == accts.end()) continue;
    const Acct& acct = it->second;
    const std::string& level = send[c.gid];
    if (level == "private") {
      // The contents are withdrawn while the account's row can still be named, and the level
      // recorded below is what makes a later return to "shared" send the lines again.
      MARLOW_TRY(take_back_contents(acct));
      MARLOW_TRY(take_back("account", c.gid));
      shared_as[c.gid] = "private";
    } else if (level == "balance") {
      // Lines and documents are withdrawn only on the switch to "balance". While it stays there,
      // the line pass keeps changed lines back. An account with no recorded level takes this path
      // too, where rows that were never synced add nothing.
      if (shared_as[c.gid] != "balance") MARLOW_TRY(take_back_contents(acct));
      MARLOW_TRY(account(c.gid, acct, "balance"));
      shared_as[c.gid] = "balance";
    } else {
      MARLOW_TRY(account(c.gid, acct, "shared"));
      const auto was = shared_as.find(c.gid);
      // Coming up from "private" or "balance", the partners lack the lines, and unchanged lines
      // are not in this batch, so all of the account's lines are planned. An account with no
      // record has no earlier level to come up from and skips this.
      if (was != shared_as.end() && was->second != "shared") {
        MARLOW_ASSIGN_OR_RETURN(const auto lines, fin_db::sync_apply::sync_account_txns(
                                                      db(), fin_db::ledger::AccountId{acct.id}));
        for (const auto& l : lines) {
          MARLOW_ASSIGN_OR_RETURN(const auto place,
                                  fin_db::sync_apply::sync_txn_place(db(), l.gid));
          MARLOW_TRY(plan_line(l.gid, l.id, place && place->is_private, c.gid));
        }
      }
      shared_as[c.gid] = "shared";
    }
  }

  // Accounts the partners hold as a balance since before they were told it is one.
  for (const auto& [gid, level] : send) {
    if (level != "balance" || handled.contains(gid) || shared_as[gid] != "balance") continue;
    MARLOW_ASSIGN_OR_RETURN(const auto known,
                            fin_db::sync_apply::sync_field_values(db(), "account", gid));
    const auto told = known.find(privacy::VISIBILITY);
    // With nothing remembered there is no account row out there to correct, and an account already
    // told needs no second telling.
    if (known.empty() || (told != known.end() && told->second == "balance")) continue;
    MARLOW_TRY(account(gid, accts[gid], "balance"));
    handled.insert(gid);
  }

  // Balance-only accounts whose lines changed. Being a set, it sends one balance per account:
  // three edited lines in one account lead to one account update.
  std::set<std::string> refresh;
  for (const auto& c : changes) {
    if (c.table != "txn") continue;
    if (c.deleted) {
      MARLOW_TRY(take_back("txn", c.gid));
      continue;
    }
    MARLOW_ASSIGN_OR_RETURN(const auto place, fin_db::sync_apply::sync_txn_place(db(), c.gid));
    if (!place) continue;
    const auto g = gid_by_id.find(place->account.value);
    if (g == gid_by_id.end()) continue;
    const std::string& account_gid = g->second;
    const std::string& level = send[account_gid];
    if (level == "shared") {
      // A line names its account by gid, so an account with no recorded level is planned ahead of
      // its first line.
      if (!shared_as.contains(account_gid) && !handled.contains(account_gid)) {
        MARLOW_TRY(account(account_gid, accts[account_gid], "shared"));
        shared_as[account_gid] = "shared";
        handled.insert(account_gid);
      }
      MARLOW_TRY(plan_line(c.gid, place->id, place->is_private, account_gid));
    } else {
      // Covers a line moved out of a shared account: the copy the partners hold is withdrawn. A
      // line that was never sent adds nothing.
      MARLOW_TRY(take_back("txn", c.gid));
      if (level == "balance") refresh.insert(account_gid);
    }
  }
  for (const auto& gid : refresh) {
    // An account planned earlier in this run already carries this balance, since all balances were
    // read at the start.
    if (handled.contains(gid)) continue;
    MARLOW_TRY(account(gid, accts[gid], "balance"));
    shared_as[gid] = "balance";
  }

  for (const auto& c : changes) {
    if (c.table != "document") continue;
    if (c.deleted) {
      MARLOW_TRY(take_back("document", c.gid));
      continue;
    }
    MARLOW_ASSIGN_OR_RETURN(const auto id, fin_db::gids::id_of_gid(db(), "document", c.gid));
    if (!id) continue;
    MARLOW_ASSIGN_OR_RETURN(
        const auto values,
        fin_db::outbox::sync_values(db(), "document", *id, fin_db::outbox::kDocumentFields));
    if (!values) continue;
    const FieldValues wanted = plain(*values);
    const auto txn = wanted.find("txn");
    bool send_it = true;
    if (txn != wanted.end() && txn->second.is_string()) {
      MARLOW_ASSIGN_OR_RETURN(const auto place, fin_db::sync_apply::sync_txn_place(
                                                    db(), txn->second.get<std::string>()));
      // A linked document goes out only if its line is found, is not private and sits in an
      // account sent as "shared". So a private line may be sent masked while its document stays
      // here. A document linked to no line is sent.
      send_it = false;
      if (place && !place->is_private) {
        const auto g = gid_by_id.find(place->account.value);
        send_it = g != gid_by_id.end() && send[g->second] == "shared";
      }
    }
    // Taking back also covers a document sent earlier whose line has since become private or moved
    // to an account that isn't shared.
    MARLOW_TRY(send_it ? row("document", c.gid, wanted) : take_back("document", c.gid));
  }

  Json map = Json::object();
  for (const auto& [gid, level] : shared_as) map[gid] = level;
  // If this write fails the run fails, so no plan is returned without the levels it was made at
  // being saved.
  MARLOW_TRY(db().set_setting(kSharedAs, fin_sync::json::write(map)));
  return std::move(plan_);
}

}  // namespace

// Goes by the level the partner told, found among the remembered sync values, and not by this
// computer's own setting for the account. An account that has no gid, is this computer's own, or
// has no "balance" told for it accepts lines.
Result<void> ensure_lines_here(const App& app, std::int64_t account_id) {
  auto& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(const auto gid, fin_db::gids::gid_of(db, "account", account_id));
  if (!gid) return {};
  MARLOW_ASSIGN_OR_RETURN(const bool from_partner,
                          fin_db::gids::sync_from_partner(db, "account", *gid));
  if (!from_partner) return {};
  MARLOW_ASSIGN_OR_RETURN(const auto known,
                          fin_db::sync_apply::sync_field_values(db, "account", *gid));
  const auto level = known.find(privacy::VISIBILITY);
  if (level != known.end() && level->second == "balance")
    return fail(
        "A partner shares this account as its balance only, so its lines are kept on the "
        "partner's computer. Add or import this one there.");
  return {};
}

// Not a dry run: calling it changes the remembered fields and recorded levels, so the returned
// entries are meant to be used, and a second call with the same changes may give a different plan.
Result<std::vector<Planned>> plan(App& app, const std::vector<fin_db::outbox::Change>& changes) {
  Planner planner(app);
  return planner.run(changes);
}

}  // namespace fin_app::sync
