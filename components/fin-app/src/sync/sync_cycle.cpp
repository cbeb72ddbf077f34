// sync_cycle.cpp: one household sync cycle: the captured local changes sealed into this
// device's next change file, the partners' files applied field by field (newest stamp wins,
// unseen overwrites listed as conflicts), conflicts settled, and this device's files compacted
// into a snapshot.
#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory_resource>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "fin_app/books/marking.hpp"
#include "fin_app/kept_ids.hpp"
#include "fin_app/sync/sync.hpp"
#include "fin_core/compute.hpp"
#include "fin_core/json.hpp"
#include "fin_db/bulk_indexes.hpp"
#include "fin_db/gids.hpp"
#include "fin_db/history.hpp"
#include "fin_db/marking_reads.hpp"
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

Result<Outgoing> outgoing(App& app, std::uint64_t now, std::size_t entries) {
  auto& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(const std::int64_t up_to, fin_db::outbox::sync_part_end(db, entries));
  if (up_to == 0) return Outgoing();
  MARLOW_ASSIGN_OR_RETURN(const auto changed, fin_db::outbox::sync_changed_settings(db, up_to));
  MARLOW_ASSIGN_OR_RETURN(auto changes, fin_db::outbox::sync_changes(db, up_to));
  MARLOW_ASSIGN_OR_RETURN(auto clock, sync::clock(app));
  Outgoing out;
  out.more = changed.highest_seq > up_to;
  std::vector<Op>& ops = out.ops;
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
  changes = {};
  ops.reserve(planned.size());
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
  MARLOW_TRY(fin_db::outbox::clear_sync_changes(db, up_to));
  MARLOW_TRY(save_clock(app, clock));
  return out;
}

// ---- Applying ----

namespace {

struct RowBook;
using RowKey = std::tuple<int, std::string, std::string>;
// The fields each row's operations set, in the order they came, a field perhaps more than once
// (each the name its book records it under), and the row's book when the pass over the
// operations had it at hand.
struct TouchedRow {
  std::vector<const std::string*> fields;
  RowBook* book = nullptr;
};
using Touched = std::map<RowKey, TouchedRow>;

// One row's bookkeeping, read from the store once per apply and kept here with the apply's own
// writes, which reach the store together at the end of the pass over the operations.
struct Recorded {
  std::optional<Hlc> at;  // none when the stored stamp does not read
  Json value;
  bool written = false;
};
struct RowBook {
  // A first exchange records a couple of million fields: their places come from the apply's
  // arena, given out in turn and freed all at once.
  explicit RowBook(std::pmr::memory_resource* arena) : fields(arena) {}
  std::pmr::map<std::string, Recorded, std::less<>> fields;
  std::optional<Hlc> tomb;
  bool tomb_written = false;
  bool new_row = false;  // no field of it was recorded before this apply
};

using RowId = std::pair<std::string, std::string>;  // table, household id

// What is recorded of one row's written fields: their stamps' texts, the fields viewing them, and
// for a row first heard of that is recorded whole, its record's text.
struct Made {
  std::vector<std::string> ats;
  std::vector<fin_db::sync_apply::FieldStamp> written;
  std::string whole;
};

void make(const std::string& table, const RowBook& book, Made& out) {
  for (const auto& [field, r] : book.fields)
    if (r.written) out.ats.push_back(clk::hlc_text(*r.at));
  out.written.reserve(out.ats.size());
  std::size_t next = 0;
  for (const auto& [field, r] : book.fields)
    if (r.written) out.written.push_back({field, out.ats[next++], &r.value});
  if (book.new_row && !out.written.empty())
    out.whole = fin_db::sync_apply::whole_row_record(table, out.written).value_or("");
}

class Bookkeeping {
 public:
  explicit Bookkeeping(fin_db::Db& db) : db_(db) {}

  // The row's book, read once and kept until the apply ends.
  Result<RowBook*> row(const std::string& table, const std::string& gid) {
    auto [it, added] = rows_.try_emplace({table, gid}, &arena_);
    if (!added) return &it->second;
    MARLOW_TRY(read(table, gid, it->second));
    return &it->second;
  }

  // The row's book as the store holds it, into `book`, which this keeps nothing of.
  Result<void> read(const std::string& table, const std::string& gid, RowBook& book) {
    // Until this apply records anything, a table with nothing recorded has no row to read.
    auto [known, fresh] = recorded_.try_emplace(table, false);
    if (fresh) {
      MARLOW_ASSIGN_OR_RETURN(known->second, fin_db::sync_apply::sync_table_recorded(db_, table));
    }
    if (!known->second) {
      book.new_row = true;
      return {};
    }
    MARLOW_ASSIGN_OR_RETURN(auto fields, fin_db::sync_apply::sync_row_fields(db_, table, gid));
    for (auto& f : fields)
      book.fields.emplace(std::move(f.field),
                          Recorded{clk::hlc_parse(std::string_view(f.at)), std::move(f.value)});
    book.new_row = fields.empty();
    MARLOW_ASSIGN_OR_RETURN(const auto tomb_text, fin_db::sync_apply::sync_tomb(db_, table, gid));
    book.tomb = stamp_of(tomb_text);
    return {};
  }

  // Stores every field and deletion stamp this apply recorded.
  Result<void> flush() {
    recorded_.clear();
    // Each row's records are made ahead, a window of rows side by side (a first exchange brings a
    // hundred thousand rows), then written in the rows' order. Rows first heard of here are
    // recorded whole, several to a statement, each in its place among the other writes.
    constexpr std::size_t kWindow = 4096;
    constexpr std::size_t kMadeTogether = 256;
    constexpr std::size_t kFreshAtOnce = 64;
    std::vector<std::pair<const RowId*, const RowBook*>> window;
    std::vector<Made> made;
    std::vector<fin_db::sync_apply::NewRowStamps> fresh;
    const auto write_fresh = [&]() -> Result<void> {
      MARLOW_TRY(from_store(fin_db::sync_apply::set_sync_new_rows(db_, fresh)));
      fresh.clear();
      return {};
    };
    auto& pool = fin_core::compute::Pool::shared();
    const auto write_window = [&]() -> Result<void> {
      // The last window's records are freed side by side too: a few texts a field.
      pool.for_each_in_runs(made.size(), kMadeTogether,
                            [&](std::size_t i) { fin_core::compute::release(made[i]); });
      made.clear();
      made.resize(window.size());  // never moved once made: the stamps view their texts
      pool.for_each_in_runs(window.size(), kMadeTogether, [&](std::size_t i) {
        make(window[i].first->first, *window[i].second, made[i]);
      });
      for (std::size_t i = 0; i < window.size(); ++i) {
        const auto& [table, gid] = *window[i].first;
        const RowBook& book = *window[i].second;
        if (book.tomb_written) {
          MARLOW_TRY(write_fresh());
          MARLOW_TRY(fin_db::sync_apply::set_sync_tomb(db_, table, gid, clk::hlc_text(*book.tomb)));
        }
        const Made& m = made[i];
        if (m.written.empty()) continue;
        if (book.new_row) {
          fresh.push_back({table, gid, &m.written, m.whole});
          if (fresh.size() == kFreshAtOnce) MARLOW_TRY(write_fresh());
          continue;
        }
        MARLOW_TRY(write_fresh());
        MARLOW_TRY(from_store(fin_db::sync_apply::set_sync_fields(db_, table, gid, m.written)));
      }
      // What is gathered views the window's records.
      MARLOW_TRY(write_fresh());
      window.clear();
      return {};
    };
    for (const auto& entry : rows_) {
      window.emplace_back(&entry.first, &entry.second);
      if (window.size() == kWindow) MARLOW_TRY(write_window());
    }
    return write_window();
  }

 private:
  fin_db::Db& db_;
  std::pmr::monotonic_buffer_resource arena_;  // before the books whose fields it holds
  std::map<RowId, RowBook> rows_;
  std::map<std::string, bool, std::less<>> recorded_;  // per table, whether anything is recorded
};

Result<void> write_setting(App& app, const std::string& key, const RowBook& book,
                           SyncReport& report) {
  auto& db = app.db();
  const auto* shape = settings::shape_of(key);
  if (!shape) return {};
  MARLOW_ASSIGN_OR_RETURN(const auto current, db.get_setting(key));
  FieldValues fields;
  for (const auto& [field, r] : book.fields) fields.emplace(field, r.value);
  const auto text = settings::setting_text(
      current ? std::optional<std::string_view>(*current) : std::nullopt, fields, *shape);
  MARLOW_TRY(detail::within_setting_bound(key, text));
  if (!text && !current) return {};
  if (text && current && *text == *current) return {};
  MARLOW_TRY(fin_db::sync_apply::sync_put_setting(
      db, key, text ? std::optional<std::string_view>(*text) : std::nullopt));
  report.settings_changed.push_back(key);
  return {};
}

// Whether the row stands: its newest field stamp is later than its deletion, if any.
bool alive(const RowBook& book) {
  // Viewed, not copied: a stamp's device is a text of its own.
  const Hlc* newest = nullptr;
  for (const auto& [field, r] : book.fields)
    if (r.at && (newest == nullptr || *newest < *r.at)) newest = &*r.at;
  return newest != nullptr && (!book.tomb || *newest > *book.tomb);
}

// A standing row's values, moved out of its book: its write is the last use of them.
std::optional<FieldValues> take_values(RowBook& book) {
  if (!alive(book)) return std::nullopt;
  FieldValues values;
  for (auto& [field, r] : book.fields) values.emplace_hint(values.end(), field, std::move(r.value));
  return values;
}

// What an apply changed that the refund and transfer marks follow: the places of the lines it
// added, changed or removed, before and after; or the whole books, past what is worth following
// line by line (a first exchange) or after a change to what every mark reads (an account's kind
// or closing, the closed months, the rules). Kept in kMarksDueSetting until the marks are made,
// so that a cycle that stops before them leaves them to the next.
class MarksDue {
 public:
  static constexpr std::size_t kMostPlaces = 10'000;

  void add(const marking::Place& place) {
    if (whole_) return;
    places_.push_back(place);
    if (places_.size() > kMostPlaces) all();
  }
  // A line's place before a change and after it, once when it did not move.
  void add(const marking::Place& before, const marking::Place& after) {
    add(before);
    if (!(after == before)) add(after);
  }
  void all() {
    whole_ = true;
    places_ = {};
  }
  bool any() const { return whole_ || !places_.empty(); }

  void merge(const MarksDue& other) {
    if (other.whole_) all();
    for (const auto& place : other.places_) add(place);
  }

  // "1" for the whole books, as stores from before the places hold it; else [[account, day,
  // cents], ...].
  std::string text() const {
    if (whole_) return "1";
    Json out = Json::array();
    for (const auto& p : places_)
      out.push_back(Json::array({p.account, fin_core::day::format_day(p.day), p.cents}));
    return out.dump();
  }
  // What `text` wrote; anything else is the whole books.
  static MarksDue read(std::string_view text) {
    MarksDue due;
    const auto parsed = fin_core::json::parse(text);
    if (!parsed || !parsed->is_array()) {
      due.all();
      return due;
    }
    for (const auto& p : *parsed) {
      const auto day = p.is_array() && p.size() == 3 && p[1].is_string()
                           ? fin_core::day::parse_day(p[1].get<std::string>())
                           : std::nullopt;
      if (!day || !p[0].is_number_integer() || !p[2].is_number_integer()) {
        due.all();
        return due;
      }
      due.add({p[0].get<std::int64_t>(), *day, p[2].get<std::int64_t>()});
    }
    return due;
  }

  // The marks made: over the whole books, the passes in turn until neither marks more (as the
  // passes after a change end), else after the change.
  Result<void> mark(App& app) const {
    const auto marked = whole_ ? marking::mark_whole(app, marking::First::Refunds)
                               : marking::mark_near(app, places_, marking::First::Refunds);
    return marked.map([](auto) {});
  }

 private:
  bool whole_ = false;
  std::vector<marking::Place> places_;
};

// The place of a line of this computer's books; none when it is not here.
Result<std::optional<marking::Place>> place_of(const App& app, std::int64_t id) {
  const std::int64_t ids[] = {id};
  MARLOW_ASSIGN_OR_RETURN(const auto places, marking::places_of(app, ids));
  if (places.empty()) return std::optional<marking::Place>();
  return std::optional<marking::Place>(places.front());
}

// The waiting list as an apply keeps it: a row it could not create is listed with what it waits
// for, and every other row it writes leaves the list, which is only looked at when it held any.
class WaitingList {
 public:
  static Result<WaitingList> of(fin_db::Db& db) {
    MARLOW_ASSIGN_OR_RETURN(const bool any, from_store(fin_db::sync_apply::sync_any_waiting(db)));
    return WaitingList(db, any);
  }
  Result<void> keep(std::string_view table, std::string_view gid,
                    std::optional<std::string_view> waits_for, bool counted) {
    any_ = true;
    return from_store(fin_db::sync_apply::set_sync_waiting(db_, table, gid, waits_for, counted));
  }
  Result<void> let_go(std::string_view table, std::string_view gid) {
    if (!any_) return {};
    return from_store(fin_db::sync_apply::clear_sync_waiting(db_, table, gid));
  }

 private:
  WaitingList(fin_db::Db& db, bool any) : db_(db), any_(any) {}
  fin_db::Db& db_;
  bool any_;
};

// Brings one row of the apply in line with its bookkeeping.
class RowWriter {
 public:
  RowWriter(App& app, Bookkeeping& books, WaitingList& waiting, MarksDue& marks)
      : app_(app), facts_(app), fresh_(app.db()), books_(books), waiting_(waiting), marks_(marks) {}

  // Every write comes after the new lines gathered before it.
  Result<void> written() { return from_store(fresh_.write()); }
  // For a write that may add an account or change one.
  void forget_accounts() { facts_.forget_accounts(); }

  // `taken`: the row's values when it stands; `none_held`: its table held no row as the pass
  // began.
  Result<void> write(const std::string& table, const std::string& gid,
                     const std::vector<const std::string*>& fields,
                     std::optional<FieldValues> taken, bool none_held);

 private:
  // A row that could not be created yet, listed with what it waits for.
  Result<void> not_created(const std::string& table, const std::string& gid,
                           const FieldValues& values) {
    MARLOW_ASSIGN_OR_RETURN(const auto waits_for, from_store(fin_db::sync_apply::sync_waits_for(
                                                      app_.db(), table, values)));
    return waiting_.keep(table, gid, waits_for, true);
  }
  // The lines of an account about to go that still stand in the bookkeeping: they wait for it
  // to stand again.
  Result<void> orphaned(const std::string& account_gid, std::int64_t account);

  App& app_;
  detail::Privacy facts_;
  fin_db::sync_apply::NewLines fresh_;
  Bookkeeping& books_;
  WaitingList& waiting_;
  MarksDue& marks_;
};

Result<void> RowWriter::write(const std::string& table, const std::string& gid,
                              const std::vector<const std::string*>& fields,
                              std::optional<FieldValues> taken, bool none_held) {
  auto& db = app_.db();
  std::optional<std::int64_t> id;
  if (!none_held) {
    MARLOW_ASSIGN_OR_RETURN(id, fin_db::gids::id_of_gid(db, table, gid));
  }
  if (taken) {
    FieldValues& values = *taken;
    if (id) {
      MARLOW_TRY(waiting_.let_go(table, gid));
      // "private" first: a line turns private before a value that must not be seen lands.
      std::vector<std::string> distinct;
      for (const std::string* field : fields) distinct.push_back(*field);
      std::sort(distinct.begin(), distinct.end());
      distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
      std::optional<marking::Place> before;
      bool changed = false;
      for (const auto& field : fin_sync::privacy::write_order(std::move(distinct))) {
        const auto v = values.find(field);
        if (v == values.end()) continue;
        MARLOW_ASSIGN_OR_RETURN(const bool allowed,
                                facts_.may_write(table, gid, field, &v->second));
        if (!allowed) continue;
        MARLOW_TRY(written());
        if (table == "txn" && !changed) {
          MARLOW_ASSIGN_OR_RETURN(before, place_of(app_, *id));
        }
        changed = true;
        // Which accounts take part in the marks, and how, follows their kind and closing.
        if (table == "account" && (field == "kind" || field == "closed")) marks_.all();
        MARLOW_TRY(fin_db::sync_apply::sync_set(db, table, *id, field, v->second));
      }
      if (!changed || table != "txn") return {};
      MARLOW_ASSIGN_OR_RETURN(const auto after, place_of(app_, *id));
      if (before && after) marks_.add(*before, *after);
      return {};
    }
    MARLOW_ASSIGN_OR_RETURN(const bool allowed, facts_.may_create(table, values));
    // Held back by this computer's choice, which may change at any time: tried at every apply,
    // and not counted as waiting for the partner.
    if (!allowed) return waiting_.keep(table, gid, fin_db::sync_apply::kWaitsForNothing, false);
    // A line is written whole as it is created, once; most go in several to a statement.
    if (table == "txn") {
      fin_db::sync_apply::NewLines::Place place;
      MARLOW_ASSIGN_OR_RETURN(const auto taken, from_store(fresh_.take(gid, values, &place)));
      if (taken == fin_db::sync_apply::NewLines::Taken::refused)
        return not_created(table, gid, values);
      if (taken == fin_db::sync_apply::NewLines::Taken::later) {
        marks_.add({place.account, place.day, place.cents});
        return waiting_.let_go(table, gid);
      }
    }
    MARLOW_TRY(written());
    MARLOW_ASSIGN_OR_RETURN(const auto created,
                            fin_db::sync_apply::sync_create(db, table, gid, values, true));
    if (!created) return not_created(table, gid, values);
    MARLOW_TRY(waiting_.let_go(table, gid));
    if (table == "txn") {
      MARLOW_ASSIGN_OR_RETURN(const auto place, place_of(app_, *created));
      if (place) marks_.add(*place);
      return {};
    }
    std::vector<std::string> names;
    for (const auto& [field, _] : values)
      if (field != fin_sync::privacy::VISIBILITY) names.push_back(field);
    std::vector<std::pair<std::string, const Json*>> writes;
    for (auto& field : fin_sync::privacy::write_order(std::move(names))) {
      const Json* value = &values.find(field)->second;
      writes.emplace_back(std::move(field), value);
    }
    return from_store(fin_db::sync_apply::sync_set_fields(db, table, *created, writes));
  }
  MARLOW_TRY(waiting_.let_go(table, gid));
  if (!id) return {};
  MARLOW_ASSIGN_OR_RETURN(const bool allowed, facts_.may_write(table, gid, std::nullopt, nullptr));
  if (!allowed) return {};
  MARLOW_TRY(written());
  if (table == "account") {
    MARLOW_TRY(orphaned(gid, *id));
    marks_.all();  // its lines go with it
  } else if (table == "txn") {
    MARLOW_ASSIGN_OR_RETURN(const auto place, place_of(app_, *id));
    if (place) marks_.add(*place);
  }
  return from_store(fin_db::sync_apply::sync_delete(db, table, *id));
}

Result<void> RowWriter::orphaned(const std::string& account_gid, std::int64_t account) {
  MARLOW_ASSIGN_OR_RETURN(const auto lines, from_store(fin_db::sync_apply::sync_account_txns(
                                                app_.db(), fin_db::ledger::AccountId{account})));
  const std::string txn = "txn";
  for (const auto& line : lines) {
    RowBook book(std::pmr::new_delete_resource());
    MARLOW_TRY(books_.read(txn, line.gid, book));
    if (alive(book)) MARLOW_TRY(waiting_.keep(txn, line.gid, account_gid, true));
  }
  return {};
}

constexpr std::array<std::string_view, 3> kRowTables = {"account", "txn", "document"};

// `retry`: the waiting rows that may be created now are written too, each table's before the
// operations' rows of that table.
Result<void> write_rows(App& app, const Touched& touched, Bookkeeping& books, SyncReport& report,
                        MarksDue& marks, bool retry) {
  const auto lines = static_cast<std::size_t>(std::count_if(
      touched.begin(), touched.end(), [](const auto& t) { return std::get<0>(t.first) == 1; }));
  // A table that held no row as the pass began holds only the rows the pass creates, each once:
  // no row of it needs looking up before it is written.
  std::map<std::string, bool, std::less<>> held;
  for (const std::string_view table : kRowTables) {
    MARLOW_ASSIGN_OR_RETURN(held[std::string(table)],
                            from_store(fin_db::gids::holds_rows(app.db(), table)));
  }
  MARLOW_ASSIGN_OR_RETURN(auto waiting, WaitingList::of(app.db()));
  // A first exchange into new books builds the lines' plain indexes once after writing them,
  // with the line triggers that change nothing for a partner's lines set aside.
  Result<void> written;
  const auto indexed =
      fin_db::with_partner_lines(app.db(), lines, [&]() -> tl::expected<void, fin_db::DbError> {
        written = [&]() -> Result<void> {
          RowWriter writer(app, books, waiting, marks);
          // The rows' values are taken from their books a window at a time side by side (a
          // first exchange brings a hundred thousand rows of a dozen fields), then written in
          // order.
          constexpr std::size_t kWindow = 4096;
          constexpr std::size_t kTakenTogether = 256;
          std::vector<const Touched::value_type*> window;
          std::vector<std::optional<FieldValues>> taken;
          auto& pool = fin_core::compute::Pool::shared();
          const auto write_window = [&]() -> Result<void> {
            taken.assign(window.size(), std::nullopt);
            pool.for_each_in_runs(window.size(), kTakenTogether, [&](std::size_t i) {
              const auto& [key, row] = *window[i];
              if (std::get<1>(key) != "setting") taken[i] = take_values(*row.book);
            });
            for (std::size_t i = 0; i < window.size(); ++i) {
              const auto& [key, row] = *window[i];
              const auto& [kind, table, gid] = key;
              // Only a line's write leaves every account as it was; what follows the lines may
              // read them.
              if (table != "txn") {
                writer.forget_accounts();
                MARLOW_TRY(writer.written());
              }
              if (table == "setting")
                MARLOW_TRY(write_setting(app, gid, *row.book, report));
              else
                MARLOW_TRY(writer.write(table, gid, row.fields, std::move(taken[i]),
                                        !held.find(table)->second));
            }
            window.clear();
            return {};
          };
          // The waiting rows of a table that may be created now, a window at a time, each read
          // for its turn and let go after it: a partner may have left millions waiting.
          const auto write_ready = [&](int kind) -> Result<void> {
            const std::string table(kRowTables[static_cast<std::size_t>(kind)]);
            MARLOW_ASSIGN_OR_RETURN(
                const auto groups,
                from_store(fin_db::sync_apply::sync_waiting_ready(app.db(), table)));
            for (const auto& waits_for : groups) {
              std::string after;
              for (bool more = true; more;) {
                MARLOW_ASSIGN_OR_RETURN(auto ready,
                                        from_store(fin_db::sync_apply::sync_waiting_for(
                                            app.db(), table, waits_for, after, kWindow)));
                more = ready.size() == kWindow;
                if (ready.empty()) break;
                after = ready.back();
                std::deque<RowBook> ready_books;
                std::deque<Touched::value_type> rows;
                for (auto& gid : ready) {
                  RowKey key{kind, table, std::move(gid)};
                  if (touched.contains(key)) continue;  // written in its turn below
                  RowBook& book = ready_books.emplace_back(std::pmr::new_delete_resource());
                  MARLOW_TRY(books.read(table, std::get<2>(key), book));
                  window.push_back(&rows.emplace_back(std::move(key), TouchedRow{{}, &book}));
                }
                MARLOW_TRY(write_window());
              }
            }
            return {};
          };
          auto next = touched.begin();
          for (int kind = 0; kind <= kind_number("setting"); ++kind) {
            if (retry && kind < static_cast<int>(kRowTables.size())) MARLOW_TRY(write_ready(kind));
            for (; next != touched.end() && std::get<0>(next->first) == kind; ++next) {
              window.push_back(&*next);
              if (window.size() == kWindow) MARLOW_TRY(write_window());
            }
            MARLOW_TRY(write_window());
          }
          return writer.written();
        }();
        if (!written) return tl::unexpected(fin_db::DbError::invalid(written.error().text()));
        return {};
      });
  MARLOW_TRY(written);
  MARLOW_TRY(from_store(indexed));
  MARLOW_TRY(fin_db::history::set_history_actor(app.db(), std::nullopt));
  if (retry) {
    MARLOW_ASSIGN_OR_RETURN(report.waiting,
                            from_store(fin_db::sync_apply::sync_waiting_count(app.db())));
  }
  return {};
}

// What an apply leaves behind, freed on a thread of its own while the apply's transaction
// commits: a first exchange's operations and bookkeeping are millions of small allocations, half
// a second to free. The thread is joined when this ends.
class Leftovers {
 public:
  template <class... Parts>
  void free(Parts&&... parts) {
    auto held = std::make_unique<std::tuple<std::decay_t<Parts>...>>(std::move(parts)...);
    try {
      thread_ = std::jthread([held = std::move(held)]() mutable { held.reset(); });
    } catch (const std::system_error&) {
      // No thread to be had: they are freed here, as the lambda that held them goes.
    }
  }

 private:
  std::jthread thread_;
};

// What the apply changed that the marks follow goes into `marks`; with `mark`, refunds and
// transfers are marked again after the write. The waiting rows that may be created now are
// written, and the report counts those still waiting, when `catch_up` is set or anything but
// lines was written, since only that can let a waiting row be written: the pieces and files of
// a first exchange before its last need no pass of their own.
Result<SyncReport> apply_ops(App& app, std::vector<Op> ops, std::uint64_t now, Leftovers& leftovers,
                             MarksDue& marks, bool mark, bool catch_up) {
  auto& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(auto clock, sync::clock(app));
  const auto by_stamp = [](const Op& a, const Op& b) { return a.at < b.at; };
  // A file is written in stamp order; moving a first exchange's ops around costs more than
  // checking.
  if (!std::is_sorted(ops.begin(), ops.end(), by_stamp))
    std::stable_sort(ops.begin(), ops.end(), by_stamp);
  SyncReport report;
  Touched touched;
  auto kept = std::make_unique<Bookkeeping>(db);
  Bookkeeping& books = *kept;
  // A row's ops mostly come one after the other: its book and its touched fields are kept at
  // hand rather than looked up by table and gid for every op.
  const Op* last = nullptr;
  RowBook* book = nullptr;
  std::vector<const std::string*>* touched_fields = nullptr;
  for (auto& op : ops) {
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
    if (last == nullptr || last->gid != op.gid || last->table != op.table) {
      MARLOW_ASSIGN_OR_RETURN(book, books.row(op.table, op.gid));
      touched_fields = nullptr;
      last = &op;
    }
    const auto touch = [&]() -> std::vector<const std::string*>& {
      if (touched_fields == nullptr) {
        auto& row = touched[{kind, op.table, op.gid}];
        row.book = book;
        touched_fields = &row.fields;
        touched_fields->reserve(16);  // a line's dozen fields or so, without growing
      }
      return *touched_fields;
    };
    if (op.kind == fin_sync::op::OpKind::Delete) {
      if (book->tomb && *book->tomb >= op.at) {
        ++report.ignored;
        continue;
      }
      book->tomb = op.at;
      book->tomb_written = true;
      touch();
      ++report.applied;
      continue;
    }
    // A row's fields mostly come in their order: the hint at the end spares the search.
    const auto place = book->fields.try_emplace(book->fields.end(), op.field);
    auto& recorded = place->second;
    if (recorded.at && *recorded.at >= op.at) {
      ++report.ignored;
      continue;
    }
    if (recorded.at && (!op.base || *op.base != *recorded.at) && recorded.at->dev != op.at.dev) {
      bool exists = op.table == "setting";
      if (!exists) {
        MARLOW_ASSIGN_OR_RETURN(const auto id, fin_db::gids::id_of_gid(db, op.table, op.gid));
        exists = id.has_value();
      }
      if (exists && !fin_sync::json::same(recorded.value, op.value)) {
        MARLOW_TRY(fin_db::sync_apply::add_sync_conflict(
            db, op.table, op.gid, op.field, op.value, recorded.value, clk::hlc_text(*recorded.at),
            clk::hlc_text(op.at)));
        ++report.conflicts;
      }
    }
    touch().push_back(&place->first);
    recorded = Recorded{std::move(op.at), std::move(op.value), true};
    ++report.applied;
  }
  MARLOW_TRY(books.flush());
  // Rows an earlier apply could not create are written with this one's when they may be now.
  const bool retry = catch_up || std::any_of(touched.begin(), touched.end(), [](const auto& t) {
                       return std::get<0>(t.first) != 1;
                     });
  MARLOW_TRY(fin_db::outbox::set_sync_applying(db, true));
  Result<void> written = from_store(fin_db::history::set_history_actor(db, "partner"));
  if (written) written = write_rows(app, touched, books, report, marks, retry);
  (void)fin_db::history::set_history_actor(db, std::nullopt);
  const auto& changed = report.settings_changed;
  const auto was_changed = [&](std::string_view key) {
    return std::find(changed.begin(), changed.end(), key) != changed.end();
  };
  const bool rules = was_changed("categories.aliases") || was_changed("user_rules");
  // Every mark reads the closed months, and the refunds the rules' income categories.
  if (rules || was_changed("closed_months")) marks.all();
  if (written && mark) written = marks.mark(app);
  MARLOW_TRY(fin_db::outbox::set_sync_applying(db, false));
  MARLOW_TRY(written);
  MARLOW_TRY(save_clock(app, clock));
  if (rules) app.reload_rules();
  // A partner's household or goals may lack ids this computer gives; they are written with the
  // change, as a local one, for the reads that may not write. One that does not read keeps its
  // own reads' message and does not stop the apply.
  if (was_changed("household") || was_changed("goals")) (void)keep_ids(app);
  leftovers.free(std::move(ops), std::move(touched), std::move(kept));
  return report;
}

}  // namespace

Result<SyncReport> apply(App& app, std::vector<Op> ops, std::uint64_t now) {
  Leftovers leftovers;
  MarksDue marks;
  return apply_ops(app, std::move(ops), now, leftovers, marks, true, true);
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

namespace {

// Whether the household record still gives these keys for the partner (none: for this device
// alone). A cycle works on the folder without the books' lock; what it brings back is taken
// only if the household was not left, re-keyed or changed in its members meanwhile.
Result<bool> still(const App& app, const SyncKeys& was, const std::string* partner = nullptr) {
  MARLOW_ASSIGN_OR_RETURN(const auto now, keys(app));
  if (!now || now->keys.household != was.keys.household || !(now->keys.key == was.keys.key))
    return false;
  if (partner == nullptr) return true;
  const auto a = now->keys.partners.find(*partner);
  const auto b = was.keys.partners.find(*partner);
  return a != now->keys.partners.end() && b != was.keys.partners.end() &&
         std::ranges::equal(a->second.bytes(), b->second.bytes());
}

}  // namespace

Result<void> write_snapshot(const WithBooks& books, const SyncKeys& keys, std::uint64_t seq) {
  const std::string household = fin_sync::seal::snapshot_household(keys.keys.household);
  std::string dev;
  // The records go straight into the snapshot's text a few thousand operations at a time, each
  // run ending with a row: a million lines record eighteen million fields.
  MARLOW_ASSIGN_OR_RETURN(
      std::string text, books([&](App& app) -> Result<std::string> {
        MARLOW_ASSIGN_OR_RETURN(dev, device_id(app));
        auto head = fin_sync::seal::Batch::make(household, dev, seq, {});
        MARLOW_ASSIGN_OR_RETURN(head.read, read_cursors(app, keys));
        fin_sync::seal::WireWriter writer(head);
        constexpr std::size_t kRun = 4096;
        std::vector<Op> run;
        const auto take = [&](Op op) {
          if (run.size() >= kRun && (run.back().table != op.table || run.back().gid != op.gid)) {
            writer.add(run);
            run.clear();
          }
          run.push_back(std::move(op));
        };
        MARLOW_TRY(from_store(fin_db::sync_apply::each_sync_record(
            app.db(),
            [&](fin_db::sync_apply::FieldRecord&& f) {
              if (auto op = fin_sync::compact::snapshot_set(f)) take(std::move(*op));
            },
            [&](fin_db::sync_apply::TombRecord&& t) {
              if (auto op = fin_sync::compact::snapshot_delete(t)) take(std::move(*op));
            })));
        writer.add(run);
        return writer.finish();
      }));
  const std::string bytes =
      fin_sync::seal::seal_text(text, household, keys.keys.key, keys.keys.signer);
  fin_core::compute::release(text);
  const auto written = keys.folder.write_snapshot(dev, seq, bytes);
  if (!written)
    return fail(fmt::format("Couldn't write a snapshot to the household folder: {}",
                            written.error().text()));
  return {};
}

Result<void> write_snapshot(App& app, const SyncKeys& keys, std::uint64_t seq) {
  return write_snapshot(WithBooks(app), keys, seq);
}

Result<std::uint64_t> compact(const WithBooks& books, const SyncKeys& keys, std::uint64_t keep) {
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, books([](App& app) { return device_id(app); }));
  MARLOW_ASSIGN_OR_RETURN(const auto seqs, detail::app(keys.folder.seqs(dev)));
  if (seqs.size() <= keep) return std::uint64_t{0};
  const std::uint64_t last = seqs.back();
  MARLOW_TRY(write_snapshot(books, keys, last));
  MARLOW_ASSIGN_OR_RETURN(
      const auto read_by, books([&](App& app) -> Result<std::vector<std::optional<std::string>>> {
        std::vector<std::optional<std::string>> out;
        for (const auto& [device, _] : keys.keys.partners) {
          MARLOW_ASSIGN_OR_RETURN(auto text,
                                  app.db().get_setting(fmt::format("{}{}", kReadByPrefix, device)));
          out.push_back(std::move(text));
        }
        return out;
      }));
  return keys.folder.remove_upto(dev, fin_sync::compact::removal_bound(last, read_by))
      .map_error([](const auto& e) { return detail::to_app(e); });
}

Result<std::uint64_t> compact(App& app, const SyncKeys& keys, std::uint64_t keep) {
  return compact(WithBooks(app), keys, keep);
}

// ---- The cycle ----

namespace {

// What a cycle takes of the books before it goes to the folder: one part of what there is to send.
struct Captured {
  std::vector<Op> ops;  // unsent from an earlier part or cycle, else the next part's
  bool more = false;    // the outbox holds more to send after these
  std::optional<std::string> stored_seq;
  std::map<std::string, std::uint64_t> read;
};

// Outbox entries captured, sealed and written as one part: a first exchange of a million lines
// goes out a part at a time, so that neither computer ever holds all of it at once.
constexpr std::size_t kPartEntries = 25'000;
std::atomic<std::size_t> part_for_tests{0};

// One change file's worth: its packed text and how many operations it carries.
struct Piece {
  std::string text;
  std::size_t ops = 0;
};

// The operations as files from `seq` on, in order, each packing to at most what a reader takes.
void split_to_fit(const fin_sync::seal::Batch& head, std::uint64_t seq, std::span<const Op> ops,
                  std::vector<Piece>& pieces) {
  auto numbered = head;
  numbered.seq = seq + pieces.size();
  std::string text = fin_sync::seal::wire_text(numbered, ops);
  if (text.size() <= fin_sync::seal::kMaxBatchText || ops.size() < 2) {
    pieces.push_back({std::move(text), ops.size()});
    return;
  }
  fin_core::compute::release(text);
  split_to_fit(head, seq, ops.first(ops.size() / 2), pieces);
  split_to_fit(head, seq, ops.subspan(ops.size() / 2), pieces);
}

// "sync.unsent" holds the operations as a batch's compact text, about a ninth of their JSON list,
// which a store written before holds and is still read.
std::string unsent_text(const std::string& dev, std::span<const Op> ops) {
  return fin_sync::seal::wire_text(fin_sync::seal::Batch::make({}, dev, 0, {}), ops);
}
std::vector<Op> unsent_ops(std::string_view text) {
  if (text.starts_with('{')) {
    if (auto batch = fin_sync::seal::parse_wire(text)) return std::move(batch->ops);
  } else if (auto ops = fin_sync::op::parse_ops(text)) {
    return std::move(*ops);
  }
  return {};
}

// The next part to send. Operations left unsent by a part or cycle that did not finish go first;
// else the outbox's next part is captured and kept as unsent in one transaction that records
// it and takes its entries out of the outbox, so no failure loses one.
Result<Captured> capture(App& app, const SyncKeys& keys, const std::string& dev,
                         std::uint64_t now) {
  auto& db = app.db();
  Captured out;
  MARLOW_ASSIGN_OR_RETURN(const auto unsent, db.get_setting(kUnsentSetting));
  if (unsent) out.ops = unsent_ops(*unsent);
  if (out.ops.empty()) {
    out.more = true;
    // A part may carry nothing to send (its rows gone since, or private): the next one is taken.
    while (out.ops.empty() && out.more) {
      MARLOW_TRY(detail::in_transaction(app, [&]() -> Result<void> {
        const std::size_t entries = part_for_tests.load();
        MARLOW_ASSIGN_OR_RETURN(auto part,
                                outgoing(app, now, entries != 0 ? entries : kPartEntries));
        out.more = part.more;
        out.ops = std::move(part.ops);
        if (out.ops.empty()) return {};
        return from_store(db.set_setting(kUnsentSetting, unsent_text(dev, out.ops)));
      }));
    }
  } else {
    MARLOW_ASSIGN_OR_RETURN(const std::int64_t oldest, fin_db::outbox::sync_part_end(db, 1));
    out.more = oldest != 0;
  }
  if (out.ops.empty()) return out;
  MARLOW_ASSIGN_OR_RETURN(out.stored_seq, db.get_setting(kSeqSetting));
  MARLOW_ASSIGN_OR_RETURN(out.read, read_cursors(app, keys));
  return out;
}

// Seals what is to send into this device's next change files, a part at a time. Sealing and
// writing happen without the books' lock, and only a written file's operations leave
// "sync.unsent".
Result<void> send(const WithBooks& books, const SyncKeys& keys, const std::string& dev,
                  std::uint64_t now, FolderReport& report) {
  report.sent = 0;
  while (true) {
    MARLOW_ASSIGN_OR_RETURN(auto captured,
                            books([&](App& app) { return capture(app, keys, dev, now); }));
    if (captured.ops.empty()) return {};
    const auto listed = keys.folder.seqs(dev);
    const std::uint64_t first = fin_sync::compact::next_file_number(
        captured.stored_seq ? std::optional<std::string_view>(*captured.stored_seq) : std::nullopt,
        listed ? *listed : std::vector<std::uint64_t>{});
    auto head = fin_sync::seal::Batch::make(keys.keys.household, dev, first, {});
    head.read = std::move(captured.read);
    std::vector<Piece> pieces;
    split_to_fit(head, first, captured.ops, pieces);
    std::size_t written_files = 0;
    std::size_t sent = 0;
    std::optional<std::string> write_error;
    for (auto& piece : pieces) {
      const auto written =
          keys.folder.write(dev, first + written_files,
                            fin_sync::seal::seal_text(piece.text, keys.keys.household,
                                                      keys.keys.key, keys.keys.signer));
      fin_core::compute::release(piece.text);
      if (!written) {
        write_error = written.error().text();
        break;
      }
      ++written_files;
      sent += piece.ops;
    }
    MARLOW_ASSIGN_OR_RETURN(
        const bool kept, books([&](App& app) -> Result<bool> {
          MARLOW_ASSIGN_OR_RETURN(const bool same, still(app, keys));
          if (!same || written_files == 0) return false;
          auto& db = app.db();
          MARLOW_TRY(db.set_setting(kSeqSetting, std::to_string(first + written_files - 1)));
          MARLOW_TRY(db.set_setting(kUnsentSetting,
                                    unsent_text(dev, std::span(captured.ops).subspan(sent))));
          return true;
        }));
    if (write_error) return fail(fmt::format(kWriteFailed, *write_error));
    report.sent += sent;
    // A household left or re-keyed meanwhile takes nothing more.
    if (!kept || !captured.more) return {};
  }
}

// Operations read and applied at once from a large file: a third of the part a sender writes.
constexpr std::size_t kPieceOps = 150'000;
std::atomic<std::size_t> pieces_for_tests{0};

// What became of a partner file handed to the books.
struct Handed {
  bool applied = false;             // false without a failure: the partner changed meanwhile
  std::optional<AppError> failure;  // its apply failed: the failing piece taken back
};

// One piece of a partner's file as it is to be applied: its operations stamped by its writer,
// their texts kept within the books' bounds.
struct ReadPiece {
  std::vector<Op> ops;
  std::size_t foreign = 0;  // operations left out, stamped by another device
  text_limits::Shortened cut;
};

// A value worked out on a thread of its own while the caller goes on; what the work throws is
// thrown where the value is taken.
template <class T>
class Ahead {
 public:
  Ahead() = default;
  Ahead(const Ahead&) = delete;
  Ahead& operator=(const Ahead&) = delete;

  // After any work started before has ended.
  void start(std::function<T()> work) {
    thread_ = {};
    value_.reset();
    try {
      thread_ = std::jthread([this, work = std::move(work)] {
        try {
          value_.emplace(work());
        } catch (...) {
          thrown_ = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      value_.emplace(work());  // no thread to be had: worked out here
    }
  }
  // The value once the work ended; none when none was started since the last taken.
  std::optional<T> take() {
    thread_ = {};
    if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
    return std::exchange(value_, std::nullopt);
  }

 private:
  std::optional<T> value_;
  std::exception_ptr thrown_;
  std::jthread thread_;  // last: joined before what it works into goes
};

// A file's pieces read one ahead: the next is read while the one before it is applied, so that
// the reading costs the apply nothing but the first piece. At most two pieces are held at once.
class PiecesAhead {
 public:
  PiecesAhead(fin_sync::seal::Opened& file, bool change_file)
      : file_(file), change_file_(change_file) {
    start();
  }

  // The next piece, and the one after it started.
  Result<ReadPiece> next() {
    auto piece = ahead_.take();
    if (!piece) return ReadPiece{};
    if (*piece) start();
    return std::move(*piece);
  }

 private:
  void start() {
    if (file_.pieces == 0 ? given_ == 1 : given_ == file_.pieces) return;
    ++given_;
    ahead_.start([this] { return read(); });
  }
  Result<ReadPiece> read() {
    ReadPiece piece;
    if (file_.pieces == 0) {
      piece.ops = std::move(file_.head.ops);
    } else {
      auto read = fin_sync::seal::next_piece(file_);
      if (!read) return fail(std::string(fin_sync::seal::error_text(read.error())));
      piece.ops = std::move(*read);
    }
    if (change_file_)
      piece.foreign = fin_sync::seal::drop_foreign_stamps(piece.ops, file_.head.device);
    piece.cut = detail::keep_partner_texts(piece.ops);
    return piece;
  }

  fin_sync::seal::Opened& file_;
  const bool change_file_;
  std::size_t given_ = 0;           // pieces started
  Ahead<Result<ReadPiece>> ahead_;  // last: ended before what it reads goes
};

// Applies one opened partner file a piece at a time, each piece with its bookkeeping as one
// transaction under the books' lock taken for it alone, so that a file of millions of rows
// keeps no write of this computer waiting longer than a piece takes; the next piece is read
// meanwhile. The last piece's transaction moves the partner's cursor and read position past the
// file. On a failure the failed piece is taken back and the cursor stays before the file: the
// next cycle applies it again, and the operations of the pieces already in are ignored there as
// ones whose stamps are recorded. A change file's operations stamped by another device are not
// taken, and its texts are kept within the books' bounds (`cut` counts those that had to be cut,
// and the lists that had to be shortened). Nothing more is applied once the partner is no
// longer what the cycle set out with.
Result<Handed> apply_file(const WithBooks& books, const SyncKeys& keys, const std::string& partner,
                          const std::string& dev, fin_sync::seal::Opened& file, bool change_file,
                          bool last_file, std::uint64_t now, FolderReport& report,
                          std::uint64_t& received, text_limits::Shortened& cut) {
  const std::size_t pieces = std::max<std::size_t>(file.pieces, 1);
  PiecesAhead ahead(file, change_file);
  for (std::size_t k = 0; k < pieces; ++k) {
    auto read = ahead.next();
    if (!read) return Handed{false, read.error()};
    auto& piece = *read;
    const bool last_piece = k + 1 == pieces;
    SyncReport applied;
    applied.ignored = piece.foreign;
    Leftovers leftovers;
    MARLOW_ASSIGN_OR_RETURN(auto handed, books([&](App& app) -> Result<Handed> {
      MARLOW_ASSIGN_OR_RETURN(const bool same, still(app, keys, &partner));
      if (!same) return Handed{};
      auto done = detail::in_transaction(app, [&]() -> Result<void> {
        MarksDue marks;
        MARLOW_ASSIGN_OR_RETURN(auto part, apply_ops(app, std::move(piece.ops), now, leftovers,
                                                     marks, false, last_file && last_piece));
        add(applied, part);
        if (marks.any()) {
          MARLOW_ASSIGN_OR_RETURN(const auto due, app.db().get_setting(kMarksDueSetting));
          if (due) marks.merge(MarksDue::read(*due));
          MARLOW_TRY(app.db().set_setting(kMarksDueSetting, marks.text()));
        }
        if (!last_piece) return {};
        const auto& read = file.head.read;
        if (const auto mine = read.find(dev); mine != read.end())
          MARLOW_TRY(app.db().set_setting(fmt::format("{}{}", kReadByPrefix, partner),
                                          std::to_string(mine->second)));
        return from_store(fin_db::sync_apply::set_sync_cursor(
            app.db(), partner, static_cast<std::int64_t>(file.head.seq)));
      });
      if (!done) {
        app.reload_rules();  // the rules may have been read from what was rolled back
        return Handed{false, done.error()};
      }
      return Handed{true, std::nullopt};
    }));
    if (!handed.applied) return handed;
    add(report.merge, applied);
    cut += piece.cut;
  }
  cut.lists += file.shortened;
  ++report.files_read;
  received += file.ops;
  return Handed{true, std::nullopt};
}

// Refunds and transfers marked again after the files a cycle applied, once, in a transaction of
// their own: near the lines the files changed, or over the whole books after a first exchange,
// which comes in forty files. Left due by a cycle that did not finish, they are marked by the
// next.
Result<void> mark_when_due(App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto due, app.db().get_setting(kMarksDueSetting));
  if (!due) return {};
  return detail::in_transaction(app, [&]() -> Result<void> {
    // The marks follow lines a partner sent, as those an apply writes: each computer makes them
    // of the same lines itself, so none is queued for the partners.
    MARLOW_TRY(from_store(fin_db::outbox::set_sync_applying(app.db(), true)));
    const Result<void> marked = MarksDue::read(*due).mark(app);
    MARLOW_TRY(from_store(fin_db::outbox::set_sync_applying(app.db(), false)));
    MARLOW_TRY(marked);
    return from_store(app.db().delete_setting(kMarksDueSetting));
  });
}

// Said once a cycle when partners' texts were cut to the books' bounds, and when their lists
// held more than the books keep.
std::vector<std::string> cut_sentences(const text_limits::Shortened& cut) {
  std::vector<std::string> out;
  if (cut.texts != 0)
    out.push_back(fmt::format(
        "{} in a partner's files {} longer than the books keep (1,000 characters for a payee, "
        "memo, name or tag, 10,000 for a note or a setting's text), so {} cut to that length.",
        cut.texts == 1 ? std::string("A text") : fmt::format("{} texts", cut.texts),
        cut.texts == 1 ? "was" : "were", cut.texts == 1 ? "it was" : "they were"));
  if (cut.lists != 0)
    out.push_back(fmt::format(
        "{} in a partner's files held more than the books keep, so the rest of {} was left out.",
        cut.lists == 1 ? std::string("A list") : fmt::format("{} lists", cut.lists),
        cut.lists == 1 ? "it" : "each"));
  return out;
}

// Partner files this process could not open, unseal or verify, each as it was when refused: one
// is left alone, its sentence said again, until it changes or the keys it was tried with do.
// Anyone who can write into the folder could put a file there that takes a gibibyte to look at.
// A file that opened is never kept here: one that fails as it is applied is applied again at the
// next cycle, since what failed may have passed.
class Refused {
 public:
  struct Tried {
    fin_sync::folder::FileStamp stamp;
    std::size_t keys = 0;
    std::string why;
  };
  std::optional<std::string> why(const std::string& file, const std::optional<Tried>& now) {
    const std::lock_guard hold(mutex_);
    const auto it = files_.find(file);
    if (it == files_.end() || !now || it->second.stamp != now->stamp ||
        it->second.keys != now->keys)
      return std::nullopt;
    return it->second.why;
  }
  void keep(const std::string& file, Tried tried) {
    const std::lock_guard hold(mutex_);
    files_[file] = std::move(tried);
  }
  void forget(const std::string& file) {
    const std::lock_guard hold(mutex_);
    files_.erase(file);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Tried> files_;
};

Refused& refused() {
  static Refused files;
  return files;
}

// A partner's file as read and opened.
struct OpenedFile {
  fin_sync::seal::Opened file;
};

// A partner's file read and opened from the folder, or the sentence's reason it was not. Only
// the head of a file that cannot be a change file is read.
tl::expected<OpenedFile, std::string> opened(const SyncKeys& keys, std::string_view household,
                                             const std::string& partner, std::uint64_t seq,
                                             bool snapshot,
                                             const fin_sync::keys::VerifyingKey& writer) {
  const std::string file = fmt::format("{}\n{}\n{}{}", keys.folder.root().string(), partner,
                                       snapshot ? "snap-" : "", seq);
  // What the file was tried with: the household and both keys, viewed where they are.
  const auto text = [](const auto& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  const std::hash<std::string_view> hash;
  const std::size_t with = hash(household) ^ (hash(text(keys.keys.key.bytes())) << 1) ^
                           (hash(text(writer.bytes())) << 2);
  std::optional<Refused::Tried> now;
  if (const auto stamp = keys.folder.stamp(partner, seq, snapshot))
    now = Refused::Tried{*stamp, with, {}};
  if (auto why = refused().why(file, now)) return tl::unexpected(std::move(*why));
  const fin_sync::folder::HeadCheck head{
      fin_sync::seal::kHeadBytes, &fin_sync::seal::may_be_change_file,
      fin_sync::seal::error_text(fin_sync::seal::SealError::NotAChangeFile)};
  auto bytes = snapshot ? keys.folder.read_snapshot(partner, seq, &head)
                        : keys.folder.read(partner, seq, &head);
  if (!bytes) return tl::unexpected(bytes.error().text());
  const std::size_t test_pieces = pieces_for_tests.load();
  // The bytes are handed over: opened where they lie, never copied.
  auto open = fin_sync::seal::open_in_pieces(
      std::move(*bytes), household, partner, seq, keys.keys.key, writer,
      test_pieces == 0 ? kPieceOps : test_pieces, &detail::partner_bounds());
  if (open) {
    refused().forget(file);
    return OpenedFile{std::move(*open)};
  }
  std::string why(fin_sync::seal::error_text(open.error()));
  if (now) {
    now->why = why;
    refused().keep(file, std::move(*now));
  }
  return tl::unexpected(std::move(why));
}

// A partner's next change file is opened while the one before it is applied when it is no larger
// than this, so that it is held beside that one at little cost: a first exchange comes in forty
// files, and opening one reads all of it.
constexpr std::uint64_t kOpenAheadBytes = fin_sync::seal::kPieceBytes;

// One partner: its snapshot when the files after the cursor are gone, then its change files in
// order. Files are read and opened without the books' lock; each is applied under it.
Result<void> read_partner(const WithBooks& books, const SyncKeys& keys, const std::string& partner,
                          const fin_sync::keys::VerifyingKey& writer, const std::string& dev,
                          std::uint64_t now, FolderReport& report, std::uint64_t& received,
                          text_limits::Shortened& cut) {
  const auto& household = keys.keys.household;
  MARLOW_ASSIGN_OR_RETURN(const std::int64_t stored_cursor, books([&](App& app) {
                            return from_store(fin_db::sync_apply::sync_cursor(app.db(), partner));
                          }));
  const std::uint64_t cursor = stored_cursor < 0 ? 0 : static_cast<std::uint64_t>(stored_cursor);
  MARLOW_ASSIGN_OR_RETURN(const auto seqs, detail::app(keys.folder.seqs(partner)));
  const auto snap = keys.folder.latest_snapshot_seq(partner);
  const auto plan =
      fin_sync::compact::read_plan(cursor, seqs, snap ? *snap : std::optional<std::uint64_t>());
  // Whether the file was applied. One that fails as it is applied is this partner's problem,
  // as one that does not open is: its sentence, the other partners read still. Its cursor stays
  // before it, so the next cycle applies it again, and says the sentence again while it fails.
  const auto apply_opened = [&](OpenedFile& opened, bool change_file, bool last_file,
                                const std::string& not_merged) -> Result<bool> {
    MARLOW_ASSIGN_OR_RETURN(auto handed, apply_file(books, keys, partner, dev, opened.file,
                                                    change_file, last_file, now, report, received,
                                                    cut));
    if (!handed.failure) return handed.applied;
    report.problems.push_back(detail::ended(not_merged + handed.failure->text()));
    return false;
  };
  if (plan.snapshot) {
    const std::uint64_t s = *plan.snapshot;
    auto file =
        opened(keys, fin_sync::seal::snapshot_household(household), partner, s, true, writer);
    if (!file) {
      report.problems.push_back(detail::ended(
          fmt::format("A partner snapshot ({}) was not merged: {}", partner, file.error())));
      return {};
    }
    if (file->file.head.schema > 1) {
      report.merge.too_new += file->file.ops;
      return {};
    }
    MARLOW_ASSIGN_OR_RETURN(
        const bool applied,
        apply_opened(*file, false, plan.files.empty(),
                     fmt::format("A partner snapshot ({}) was not merged: ", partner)));
    if (!applied) return {};
  }
  Ahead<tl::expected<OpenedFile, std::string>> ahead;  // the file after the one applied
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const std::uint64_t seq = plan.files[i];
    const bool last_file = i + 1 == plan.files.size();
    auto taken = ahead.take();
    auto file = taken ? std::move(*taken) : opened(keys, household, partner, seq, false, writer);
    if (file && !last_file) {
      const std::uint64_t next = plan.files[i + 1];
      const auto stamp = keys.folder.stamp(partner, next, false);
      if (stamp && stamp->size <= kOpenAheadBytes)
        ahead.start([&keys, &household, &partner, &writer, next] {
          return opened(keys, household, partner, next, false, writer);
        });
    }
    if (!file) {
      report.problems.push_back(detail::ended(
          fmt::format("A partner file ({}/{}) was not merged: {}", partner, seq, file.error())));
      return {};
    }
    if (file->file.head.schema > 1) {
      report.merge.too_new += file->file.ops;
      return {};
    }
    MARLOW_ASSIGN_OR_RETURN(
        const bool applied,
        apply_opened(*file, true, last_file,
                     fmt::format("A partner file ({}/{}) was not merged: ", partner, seq)));
    if (!applied) return {};
  }
  if (plan.missing)
    report.problems.push_back(
        fmt::format("A partner file ({}/{}) hasn't arrived yet.", partner, *plan.missing));
  return {};
}

Result<FolderReport> sync_with_folder_counting(const WithBooks& books, const SyncKeys& keys,
                                               std::uint64_t now, std::uint64_t& received) {
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, books([](App& app) { return device_id(app); }));
  FolderReport report;
  MARLOW_TRY(send(books, keys, dev, now, report));
  text_limits::Shortened cut;
  for (const std::string& partner : keys.folder.devices()) {
    if (partner == dev) continue;
    const auto vk = keys.keys.partners.find(partner);
    if (vk == keys.keys.partners.end()) {
      report.problems.push_back(
          fmt::format("Files from an unknown device ({}) were left alone.", partner));
      continue;
    }
    MARLOW_TRY(read_partner(books, keys, partner, vk->second, dev, now, report, received, cut));
  }
  for (auto& said : cut_sentences(cut)) report.problems.push_back(std::move(said));
  MARLOW_TRY(books([](App& app) { return mark_when_due(app); }));
  MARLOW_TRY(compact(books, keys, fin_sync::compact::kKeepFiles));
  return report;
}

// One cycle at a time in this process: the thread's and one asked for never interleave, though
// neither holds the books' lock throughout.
std::mutex& cycle_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void set_send_part_for_tests(std::size_t entries) {
  part_for_tests = entries;
}

void set_read_pieces_for_tests(std::size_t ops) {
  pieces_for_tests = ops;
}

Result<FolderReport> sync_with_folder(App& app, const SyncKeys& keys, std::uint64_t now) {
  std::uint64_t received = 0;
  return sync_with_folder_counting(WithBooks(app), keys, now, received);
}

Result<std::optional<FolderReport>> sync_now(const WithBooks& books, std::uint64_t now) {
  const std::lock_guard one_at_a_time(cycle_mutex());
  std::uint64_t received = 0;
  // Membership first: the partners and the key the rest of the cycle works with. Rosters are
  // small and read through the folder's bounded reader, so they are read with the books held.
  auto heard = books([](App& app) { return follow_members(app); });
  auto k = heard ? books([](App& app) { return keys(app); })
                 : Result<std::optional<SyncKeys>>(tl::unexpected(heard.error()));
  if (k && !*k) return std::optional<FolderReport>();
  auto report = k ? sync_with_folder_counting(books, **k, now, received)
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
  const auto kept = books([&](App& app) {
    return from_store(app.db().set_setting(kLastSetting, last_sync_text(last)));
  });
  if (!report) return tl::unexpected(report.error());
  MARLOW_TRY(kept);
  return std::optional(std::move(*report));
}

Result<std::optional<FolderReport>> sync_now(App& app, std::uint64_t now) {
  return sync_now(WithBooks(app), now);
}

}  // namespace fin_app::sync
