// sync_cycle.cpp: one household sync cycle: the captured local changes sealed into this
// device's next change file, the partners' files applied field by field (newest stamp wins,
// unseen overwrites listed as conflicts), conflicts settled, and this device's files compacted
// into a snapshot.
#include <algorithm>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "fin_app/books/marking.hpp"
#include "fin_app/sync/sync.hpp"
#include "fin_db/gids.hpp"
#include "fin_db/history.hpp"
#include "fin_db/outbox.hpp"
#include "fin_db/sync_apply.hpp"
#include "fin_sync/compact.hpp"
#include "fin_sync/seal.hpp"
#include "fin_sync/settings.hpp"
#include "sync/sync_internal.hpp"

namespace fin_app::sync {

namespace clk = fin_sync::clock;
namespace settings = fin_sync::settings;
using clk::Hlc;
using detail::Json;
using FieldValues = fin_db::sync_apply::FieldValues;

namespace {

using namespace detail::keys;
constexpr std::string_view kWriteFailed = "Couldn't write to the household folder: {}";

std::optional<Hlc> stamp_of(const std::optional<std::string>& text) {
  return clk::hlc_parse(text ? std::optional<std::string_view>(*text) : std::nullopt);
}

// The later of two optional stamps.
std::optional<Hlc> later(std::optional<Hlc> a, std::optional<Hlc> b) {
  return a && b ? std::max(*a, *b) : (a ? a : b);
}

int kind_number(std::string_view table) {
  if (table == "account") return 0;
  if (table == "txn") return 1;
  if (table == "document") return 2;
  if (table == "setting") return 3;
  return -1;
}

}  // namespace

// ---- Outgoing ----

Result<std::vector<Op>> outgoing(App& app, std::uint64_t now) {
  auto& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(const auto changed, fin_db::outbox::sync_changed_settings(db));
  MARLOW_ASSIGN_OR_RETURN(const auto changes, fin_db::outbox::sync_changes(db));
  if (changed.highest_seq == 0) return std::vector<Op>();
  MARLOW_ASSIGN_OR_RETURN(auto clock, sync::clock(app));
  std::vector<Op> ops;
  // A new stamp follows whatever this computer has recorded for the field, so a local change
  // always wins over what it has already seen, even from a partner whose clock runs ahead.
  const auto stamp_set = [&](std::string_view table, std::string_view gid, std::string_view field,
                             const Json& value) -> Result<void> {
    MARLOW_ASSIGN_OR_RETURN(const auto at_text,
                            fin_db::sync_apply::sync_field_at(db, table, gid, field));
    MARLOW_ASSIGN_OR_RETURN(const auto tomb_text, fin_db::sync_apply::sync_tomb(db, table, gid));
    const auto base = stamp_of(at_text);
    const Hlc at = clock.tick_after(now, later(base, stamp_of(tomb_text)));
    MARLOW_TRY(fin_db::sync_apply::set_sync_field(db, table, gid, field, clk::hlc_text(at), value));
    ops.push_back(Op::set(table, gid, field, value, at).after(base));
    return {};
  };
  for (const auto& key : changed.keys) {
    const auto* shape = settings::shape_of(key);
    if (!shape) continue;
    MARLOW_ASSIGN_OR_RETURN(const auto text, db.get_setting(key));
    const auto now_fields = settings::setting_fields(
        text ? std::optional<std::string_view>(*text) : std::nullopt, *shape);
    MARLOW_ASSIGN_OR_RETURN(const auto known,
                            fin_db::sync_apply::sync_field_values(db, "setting", key));
    for (const auto& [path, value] : settings::diff(now_fields, known))
      MARLOW_TRY(stamp_set("setting", key, path, value));
  }
  MARLOW_ASSIGN_OR_RETURN(const auto planned, plan(app, changes));
  for (const auto& p : planned) {
    if (!p.take_back) {
      MARLOW_TRY(stamp_set(p.table, p.gid, p.field, p.value));
      continue;
    }
    MARLOW_ASSIGN_OR_RETURN(const auto tomb_text,
                            fin_db::sync_apply::sync_tomb(db, p.table, p.gid));
    const Hlc at = clock.tick_after(now, later(p.after, stamp_of(tomb_text)));
    MARLOW_TRY(fin_db::sync_apply::set_sync_tomb(db, p.table, p.gid, clk::hlc_text(at)));
    ops.push_back(Op::delete_row(p.table, p.gid, at));
  }
  MARLOW_TRY(fin_db::outbox::clear_sync_changes(db, changed.highest_seq));
  MARLOW_TRY(save_clock(app, clock));
  return ops;
}

// ---- Applying ----

namespace {

using RowKey = std::tuple<int, std::string, std::string>;
using Touched = std::map<RowKey, std::set<std::string>>;

Result<void> write_setting(App& app, const std::string& key, SyncReport& report) {
  auto& db = app.db();
  const auto* shape = settings::shape_of(key);
  if (!shape) return {};
  MARLOW_ASSIGN_OR_RETURN(const auto current, db.get_setting(key));
  MARLOW_ASSIGN_OR_RETURN(const auto fields,
                          fin_db::sync_apply::sync_field_values(db, "setting", key));
  const auto text = settings::setting_text(
      current ? std::optional<std::string_view>(*current) : std::nullopt, fields, *shape);
  if (!text && !current) return {};
  if (text && current && *text == *current) return {};
  MARLOW_TRY(fin_db::sync_apply::sync_put_setting(
      db, key, text ? std::optional<std::string_view>(*text) : std::nullopt));
  report.settings_changed.push_back(key);
  return {};
}

Result<void> write_row(App& app, detail::Privacy& facts, const std::string& table,
                       const std::string& gid, const std::set<std::string>& fields,
                       SyncReport& report) {
  auto& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(const auto ats, fin_db::sync_apply::sync_row_ats(db, table, gid));
  std::optional<Hlc> newest;
  for (const auto& [field, at] : ats) newest = later(newest, clk::hlc_parse(std::string_view(at)));
  MARLOW_ASSIGN_OR_RETURN(const auto tomb_text, fin_db::sync_apply::sync_tomb(db, table, gid));
  const auto tomb = stamp_of(tomb_text);
  const bool alive = newest && (!tomb || *newest > *tomb);
  MARLOW_ASSIGN_OR_RETURN(const auto id, fin_db::gids::id_of_gid(db, table, gid));
  if (alive) {
    MARLOW_ASSIGN_OR_RETURN(const auto values,
                            fin_db::sync_apply::sync_field_values(db, table, gid));
    if (id) {
      // "private" first: a line turns private before a value that must not be seen lands.
      for (const auto& field :
           fin_sync::privacy::write_order(std::vector<std::string>(fields.begin(), fields.end()))) {
        const auto v = values.find(field);
        if (v == values.end()) continue;
        MARLOW_ASSIGN_OR_RETURN(const bool allowed, facts.may_write(table, gid, field, &v->second));
        if (allowed) MARLOW_TRY(fin_db::sync_apply::sync_set(db, table, *id, field, v->second));
      }
      return {};
    }
    MARLOW_ASSIGN_OR_RETURN(const bool allowed, facts.may_create(table, values));
    if (!allowed) return {};
    MARLOW_ASSIGN_OR_RETURN(const auto created,
                            fin_db::sync_apply::sync_create(db, table, gid, values));
    if (!created) {
      ++report.waiting;
      return {};
    }
    std::vector<std::string> names;
    for (const auto& [field, _] : values)
      if (field != fin_sync::privacy::VISIBILITY) names.push_back(field);
    for (const auto& field : fin_sync::privacy::write_order(std::move(names)))
      MARLOW_TRY(
          fin_db::sync_apply::sync_set(db, table, *created, field, values.find(field)->second));
    return {};
  }
  if (!id) return {};
  MARLOW_ASSIGN_OR_RETURN(const bool allowed, facts.may_write(table, gid, std::nullopt, nullptr));
  if (allowed) MARLOW_TRY(fin_db::sync_apply::sync_delete(db, table, *id));
  return {};
}

Result<void> write_rows(App& app, const Touched& touched, SyncReport& report) {
  detail::Privacy facts(app);
  for (const auto& [key, fields] : touched) {
    const auto& [kind, table, gid] = key;
    if (table == "setting")
      MARLOW_TRY(write_setting(app, gid, report));
    else
      MARLOW_TRY(write_row(app, facts, table, gid, fields, report));
  }
  MARLOW_TRY(fin_db::history::set_history_actor(app.db(), std::nullopt));
  MARLOW_TRY(marking::mark_refunds(app));
  MARLOW_TRY(marking::mark_transfers(app));
  return {};
}

}  // namespace

Result<SyncReport> apply(App& app, std::vector<Op> ops, std::uint64_t now) {
  auto& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(auto clock, sync::clock(app));
  std::stable_sort(ops.begin(), ops.end(), [](const Op& a, const Op& b) { return a.at < b.at; });
  SyncReport report;
  Touched touched;
  for (const auto& op : ops) {
    if (op.schema > 1) {
      ++report.too_new;
      continue;
    }
    const int kind = kind_number(op.table);
    if (kind < 0) {
      ++report.ignored;
      continue;
    }
    clock.observe(op.at, now);
    if (op.table == "setting" &&
        (op.kind == fin_sync::op::OpKind::Delete || !settings::shape_of(op.gid))) {
      ++report.ignored;
      continue;
    }
    if (op.kind == fin_sync::op::OpKind::Delete) {
      MARLOW_ASSIGN_OR_RETURN(const auto tomb_text,
                              fin_db::sync_apply::sync_tomb(db, op.table, op.gid));
      if (const auto tomb = stamp_of(tomb_text); tomb && *tomb >= op.at) {
        ++report.ignored;
        continue;
      }
      MARLOW_TRY(fin_db::sync_apply::set_sync_tomb(db, op.table, op.gid, clk::hlc_text(op.at)));
      touched[{kind, op.table, op.gid}];
      ++report.applied;
      continue;
    }
    MARLOW_ASSIGN_OR_RETURN(const auto at_text,
                            fin_db::sync_apply::sync_field_at(db, op.table, op.gid, op.field));
    const auto recorded = stamp_of(at_text);
    if (recorded && *recorded >= op.at) {
      ++report.ignored;
      continue;
    }
    if (recorded && (!op.base || *op.base != *recorded) && recorded->dev != op.at.dev) {
      MARLOW_ASSIGN_OR_RETURN(const auto values,
                              fin_db::sync_apply::sync_field_values(db, op.table, op.gid));
      const auto it = values.find(op.field);
      const Json local = it == values.end() ? Json(nullptr) : it->second;
      bool exists = op.table == "setting";
      if (!exists) {
        MARLOW_ASSIGN_OR_RETURN(const auto id, fin_db::gids::id_of_gid(db, op.table, op.gid));
        exists = id.has_value();
      }
      if (exists && !fin_sync::json::same(local, op.value)) {
        MARLOW_TRY(fin_db::sync_apply::add_sync_conflict(db, op.table, op.gid, op.field, op.value,
                                                         local, clk::hlc_text(*recorded),
                                                         clk::hlc_text(op.at)));
        ++report.conflicts;
      }
    }
    MARLOW_TRY(fin_db::sync_apply::set_sync_field(db, op.table, op.gid, op.field,
                                                  clk::hlc_text(op.at), op.value));
    touched[{kind, op.table, op.gid}].insert(op.field);
    ++report.applied;
  }
  for (const std::string_view table : {"account", "txn", "document"}) {
    MARLOW_ASSIGN_OR_RETURN(const auto missing, fin_db::sync_apply::sync_missing_rows(db, table));
    for (const auto& gid : missing) touched[{kind_number(table), std::string(table), gid}];
  }
  MARLOW_TRY(fin_db::outbox::set_sync_applying(db, true));
  Result<void> written = from_store(fin_db::history::set_history_actor(db, "partner"));
  if (written) written = write_rows(app, touched, report);
  (void)fin_db::history::set_history_actor(db, std::nullopt);
  MARLOW_TRY(fin_db::outbox::set_sync_applying(db, false));
  MARLOW_TRY(written);
  MARLOW_TRY(save_clock(app, clock));
  const auto& changed = report.settings_changed;
  if (std::find(changed.begin(), changed.end(), "categories.aliases") != changed.end() ||
      std::find(changed.begin(), changed.end(), "user_rules") != changed.end())
    app.reload_rules();
  return report;
}

Result<std::vector<SyncConflict>> conflicts(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto open, fin_db::sync_apply::sync_conflicts(app.db()));
  std::vector<SyncConflict> out;
  for (const auto& c : open) out.push_back({c.id, c.table, c.gid, c.field, c.kept, c.lost});
  return out;
}

Result<void> settle_conflict(App& app, std::int64_t id, bool use_lost) {
  MARLOW_ASSIGN_OR_RETURN(const auto open, fin_db::sync_apply::sync_conflicts(app.db()));
  const auto it = std::find_if(open.begin(), open.end(), [&](const auto& c) { return c.id == id; });
  if (it == open.end()) return fail("That conflict is already settled.");
  const auto& c = *it;
  return detail::in_transaction(app, [&]() -> Result<void> {
    auto& db = app.db();
    if (use_lost && c.table == "setting") {
      // The lost value goes back at its path; the setting is then an ordinary local change.
      if (const auto* shape = settings::shape_of(c.gid)) {
        MARLOW_ASSIGN_OR_RETURN(auto fields,
                                fin_db::sync_apply::sync_field_values(db, "setting", c.gid));
        fields[c.field] = c.lost;
        MARLOW_ASSIGN_OR_RETURN(const auto current, db.get_setting(c.gid));
        const auto text = settings::setting_text(
            current ? std::optional<std::string_view>(*current) : std::nullopt, fields, *shape);
        if (text)
          MARLOW_TRY(db.set_setting(c.gid, *text));
        else
          MARLOW_TRY(db.delete_setting(c.gid));
      }
    } else if (use_lost) {
      MARLOW_ASSIGN_OR_RETURN(const auto row, fin_db::gids::id_of_gid(db, c.table, c.gid));
      if (row) MARLOW_TRY(fin_db::sync_apply::sync_set(db, c.table, *row, c.field, c.lost));
    }
    MARLOW_TRY(fin_db::sync_apply::settle_sync_conflict(db, id));
    return {};
  });
}

// ---- Read positions, snapshots and compaction ----

Result<std::map<std::string, std::uint64_t>> read_cursors(const App& app, const SyncKeys& keys) {
  std::map<std::string, std::uint64_t> out;
  for (const auto& [device, _] : keys.keys.partners) {
    MARLOW_ASSIGN_OR_RETURN(const std::int64_t cursor,
                            fin_db::sync_apply::sync_cursor(app.db(), device));
    out[device] = cursor < 0 ? 0 : static_cast<std::uint64_t>(cursor);
  }
  return out;
}

Result<void> write_snapshot(App& app, const SyncKeys& keys, std::uint64_t seq) {
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, device_id(app));
  MARLOW_ASSIGN_OR_RETURN(auto everything, fin_db::sync_apply::sync_everything(app.db()));
  auto batch = fin_sync::seal::Batch::make(
      fin_sync::seal::snapshot_household(keys.keys.household), dev, seq,
      fin_sync::compact::snapshot_ops(std::move(everything.fields), std::move(everything.tombs)));
  MARLOW_ASSIGN_OR_RETURN(batch.read, read_cursors(app, keys));
  const std::string bytes = fin_sync::seal::seal(batch, keys.keys.key, keys.keys.signer);
  const auto written = keys.folder.write_snapshot(dev, seq, bytes);
  if (!written)
    return fail(fmt::format("Couldn't write a snapshot to the household folder: {}",
                            written.error().text()));
  return {};
}

Result<std::uint64_t> compact(App& app, const SyncKeys& keys, std::uint64_t keep) {
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, device_id(app));
  MARLOW_ASSIGN_OR_RETURN(const auto seqs, detail::app(keys.folder.seqs(dev)));
  if (seqs.size() <= keep) return std::uint64_t{0};
  const std::uint64_t last = seqs.back();
  MARLOW_TRY(write_snapshot(app, keys, last));
  std::vector<std::optional<std::string>> read_by;
  for (const auto& [device, _] : keys.keys.partners) {
    MARLOW_ASSIGN_OR_RETURN(auto text,
                            app.db().get_setting(fmt::format("{}{}", kReadByPrefix, device)));
    read_by.push_back(std::move(text));
  }
  return keys.folder.remove_upto(dev, fin_sync::compact::removal_bound(last, read_by))
      .map_error([](const auto& e) { return detail::to_app(e); });
}

// ---- The cycle ----

namespace {

// Seals what is to send into this device's next change file. The operations are kept as unsent
// in the same transaction that records them and empties the outbox, so no failure loses one.
Result<void> send(App& app, const SyncKeys& keys, const std::string& dev, std::uint64_t now,
                  FolderReport& report) {
  auto& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(const auto unsent_text, db.get_setting(kUnsentSetting));
  std::vector<Op> all;
  if (unsent_text)
    if (auto unsent = fin_sync::op::parse_ops(*unsent_text)) all = std::move(*unsent);
  MARLOW_TRY(detail::in_transaction(app, [&]() -> Result<void> {
    MARLOW_ASSIGN_OR_RETURN(auto fresh, outgoing(app, now));
    if (fresh.empty()) return {};
    all.insert(all.end(), std::make_move_iterator(fresh.begin()),
               std::make_move_iterator(fresh.end()));
    return from_store(db.set_setting(kUnsentSetting, fin_sync::op::ops_text(all)));
  }));
  if (all.empty()) return {};
  MARLOW_ASSIGN_OR_RETURN(const auto stored_seq, db.get_setting(kSeqSetting));
  const auto listed = keys.folder.seqs(dev);
  const std::uint64_t seq = fin_sync::compact::next_file_number(
      stored_seq ? std::optional<std::string_view>(*stored_seq) : std::nullopt,
      listed ? *listed : std::vector<std::uint64_t>{});
  const std::size_t count = all.size();
  auto batch = fin_sync::seal::Batch::make(keys.keys.household, dev, seq, std::move(all));
  MARLOW_ASSIGN_OR_RETURN(batch.read, read_cursors(app, keys));
  const auto written =
      keys.folder.write(dev, seq, fin_sync::seal::seal(batch, keys.keys.key, keys.keys.signer));
  if (!written) return fail(fmt::format(kWriteFailed, written.error().text()));
  MARLOW_TRY(db.set_setting(kSeqSetting, std::to_string(seq)));
  MARLOW_TRY(db.set_setting(kUnsentSetting, "[]"));
  report.sent = count;
  return {};
}

// Applies one opened partner file with its bookkeeping, cursor and read position as one
// transaction: on any error the store is as it was and the file is read again next cycle.
Result<void> apply_file(App& app, const std::string& partner, const std::string& dev,
                        fin_sync::seal::Batch batch, std::uint64_t ignored, std::uint64_t now,
                        FolderReport& report, std::uint64_t& received) {
  SyncReport applied;
  const std::size_t count = batch.ops.size() + ignored;
  auto done = detail::in_transaction(app, [&]() -> Result<void> {
    MARLOW_ASSIGN_OR_RETURN(applied, apply(app, std::move(batch.ops), now));
    if (const auto mine = batch.read.find(dev); mine != batch.read.end())
      MARLOW_TRY(app.db().set_setting(fmt::format("{}{}", kReadByPrefix, partner),
                                      std::to_string(mine->second)));
    return from_store(fin_db::sync_apply::set_sync_cursor(app.db(), partner,
                                                          static_cast<std::int64_t>(batch.seq)));
  });
  if (!done) {
    app.reload_rules();  // the rules may have been read from what was rolled back
    return done;
  }
  applied.ignored += ignored;
  add(report.merge, applied);
  ++report.files_read;
  received += count;
  return {};
}

Result<FolderReport> sync_with_folder_counting(App& app, const SyncKeys& keys, std::uint64_t now,
                                               std::uint64_t& received) {
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, device_id(app));
  FolderReport report;
  MARLOW_TRY(send(app, keys, dev, now, report));
  const auto& household = keys.keys.household;
  for (const std::string& partner : keys.folder.devices()) {
    if (partner == dev) continue;
    const auto vk = keys.keys.partners.find(partner);
    if (vk == keys.keys.partners.end()) {
      report.problems.push_back(
          fmt::format("Files from an unknown device ({}) were left alone.", partner));
      continue;
    }
    MARLOW_ASSIGN_OR_RETURN(const std::int64_t stored_cursor,
                            fin_db::sync_apply::sync_cursor(app.db(), partner));
    const std::uint64_t cursor = stored_cursor < 0 ? 0 : static_cast<std::uint64_t>(stored_cursor);
    MARLOW_ASSIGN_OR_RETURN(const auto seqs, detail::app(keys.folder.seqs(partner)));
    const auto snap = keys.folder.latest_snapshot_seq(partner);
    const auto plan =
        fin_sync::compact::read_plan(cursor, seqs, snap ? *snap : std::optional<std::uint64_t>());
    if (plan.snapshot) {
      const std::uint64_t s = *plan.snapshot;
      auto bytes = keys.folder.read_snapshot(partner, s);
      tl::expected<fin_sync::seal::Batch, std::string> opened =
          bytes ? fin_sync::seal::open(*bytes, fin_sync::seal::snapshot_household(household),
                                       partner, s, keys.keys.key, vk->second)
                      .map_error([](auto e) { return std::string(fin_sync::seal::error_text(e)); })
                : tl::unexpected(bytes.error().text());
      if (!opened) {
        report.problems.push_back(
            fmt::format("A partner snapshot ({}) was not merged: {}.", partner, opened.error()));
        continue;
      }
      if (opened->schema > 1) {
        report.merge.too_new += opened->ops.size();
        continue;
      }
      MARLOW_TRY(apply_file(app, partner, dev, std::move(*opened), 0, now, report, received));
    }
    bool stopped = false;
    for (const std::uint64_t seq : plan.files) {
      auto bytes = keys.folder.read(partner, seq);
      tl::expected<fin_sync::seal::Batch, std::string> opened =
          bytes ? fin_sync::seal::open(*bytes, household, partner, seq, keys.keys.key, vk->second)
                      .map_error([](auto e) { return std::string(fin_sync::seal::error_text(e)); })
                : tl::unexpected(bytes.error().text());
      if (!opened) {
        report.problems.push_back(fmt::format("A partner file ({}/{}) was not merged: {}.", partner,
                                              seq, opened.error()));
        stopped = true;
        break;
      }
      if (opened->schema > 1) {
        report.merge.too_new += opened->ops.size();
        stopped = true;
        break;
      }
      // A change file speaks only for its writer: stamps of any other device are not taken.
      const std::size_t foreign = fin_sync::seal::drop_foreign_stamps(*opened);
      MARLOW_TRY(apply_file(app, partner, dev, std::move(*opened), foreign, now, report, received));
    }
    if (!stopped && plan.missing)
      report.problems.push_back(
          fmt::format("A partner file ({}/{}) hasn't arrived yet.", partner, *plan.missing));
  }
  MARLOW_TRY(compact(app, keys, fin_sync::compact::kKeepFiles));
  return report;
}

}  // namespace

Result<FolderReport> sync_with_folder(App& app, const SyncKeys& keys, std::uint64_t now) {
  std::uint64_t received = 0;
  return sync_with_folder_counting(app, keys, now, received);
}

Result<std::optional<FolderReport>> sync_now(App& app, std::uint64_t now) {
  std::uint64_t received = 0;
  // Membership first: the partners and the key the rest of the cycle works with.
  auto heard = follow_members(app);
  auto k = heard ? keys(app) : Result<std::optional<SyncKeys>>(tl::unexpected(heard.error()));
  if (k && !*k) return std::optional<FolderReport>();
  auto report = k ? sync_with_folder_counting(app, **k, now, received)
                  : Result<FolderReport>(tl::unexpected(k.error()));
  if (report) report->problems.insert(report->problems.begin(), heard->begin(), heard->end());
  LastSync last;
  last.at_ms = now;
  last.received = received;
  if (report) {
    last.sent = report->sent;
    last.conflicts = report->merge.conflicts;
    last.problems = report->problems;
  } else {
    last.error = report.error().text();
  }
  const auto kept = app.db().set_setting(kLastSetting, last_sync_text(last));
  if (!report) return tl::unexpected(report.error());
  MARLOW_TRY(kept);
  return std::optional(std::move(*report));
}

}  // namespace fin_app::sync
