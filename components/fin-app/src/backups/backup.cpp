// backup.cpp: writing the portable backup, and matching the people of one.
//
// The file is written piece by piece, each record dumped on its own and indented into place, so
// that only the finished text is ever held, never the whole JSON tree beside it; the bytes are
// those of one sorted, pretty dump of the tree.
#include "fin_app/backups/backup.hpp"

#include <sodium.h>

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/backup.hpp"
#include "fin_db/documents.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"

namespace fin_app::backup {

namespace {

using fin_core::json::Json;
using fin_db::ledger::Txn;

// A record's pretty text indented to sit `depth` levels in; invalid UTF-8 as U+FFFD.
void put(std::string& out, const Json& value, std::size_t depth) {
  // The dump is indented as if it stood at the left margin, and the loop pads the lines after its
  // first. The first line gets no pad because the caller has already written what stands before
  // it. At depth 2, a member the dump sets 2 spaces in lands at 6.
  const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
  const std::string pad(2 * depth, ' ');
  out.reserve(out.size() + text.size());
  for (const char c : text) {
    out += c;
    if (c == '\n') out += pad;  // a dumped string never holds a raw line feed
  }
}

// The text made so far, handed on in pieces of about a megabyte.
class Out {
 public:
  // Only a reference is kept, so the callable must outlive this object.
  explicit Out(const fin_core::PutPiece& put) : put_(put) {}
  std::string& text() { return text_; }
  // Hands on what is made once it is a piece's worth, or all of it when `last`.
  Result<void> spill(bool last = false) {
    // The threshold is 1,048,576 bytes. It is tested after a whole item has been added, so one
    // large document can make a piece far longer than that.
    if (!last && text_.size() < (std::size_t{1} << 20)) return {};
    auto handed = put_(text_);
    // Emptied before the error is looked at, so the same text is not handed on twice.
    text_.clear();
    if (!handed) return fail(std::move(handed.error()));
    return {};
  }

 private:
  const fin_core::PutPiece& put_;
  std::string text_;
};

// `"key": [ … ]` at the top level, one item at a time.
class ArrayOut {
 public:
  // Writes the key at once and unescaped, so construct this only when the file has reached the
  // member's place, and with a key that needs no escaping.
  ArrayOut(Out& out, std::string_view key) : out_(out) {
    out_.text() += fmt::format("  \"{}\": ", key);
  }
  Result<void> item(const Json& value) {
    // The opening bracket waits for the first item, so that a list without items can close as
    // "[]", as a pretty dump writes it.
    out_.text() += any_ ? ",\n    " : "[\n    ";
    any_ = true;
    put(out_.text(), value, 2);
    return out_.spill();
  }
  void close() { out_.text() += any_ ? "\n  ]" : "[]"; }

 private:
  Out& out_;
  bool any_ = false;
};

// The stored text as JSON, or as a JSON string when it is not JSON.
Json stored_json(const std::string& text) {
  // With exceptions off, a failed parse gives a discarded value instead of throwing. A stored
  // {"a":1} goes into the file as an object, while a stored plain word becomes a JSON string,
  // which the restore unwraps to the same word.
  Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return Json(fin_core::text::valid_utf8(text));
  return parsed;
}

std::string base64(std::string_view bytes) {
  // The encoded length counts a terminating zero: 3 bytes need 4 characters and the zero, so 5 are
  // reserved and 4 are left after the pop.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating zero
  return out;
}

template <class T>
Result<T> read(tl::expected<T, fin_db::DbError> r) {
  return from_store(std::move(r));
}

// What the lines carry besides their own columns, by line id.
struct Extras {
  std::map<std::int64_t, std::string> account_names;  // closed accounts too
  std::map<std::int64_t, fin_db::ledger::NoteTags> notes;
  std::map<std::int64_t, std::vector<fin_db::ledger::SidedSplit>> splits;
  std::map<std::int64_t, fin_db::sides::Side> sides;
  std::map<std::int64_t, fin_db::sides::SideBy> side_by;
  std::map<std::int64_t, fin_db::owners::Owner> owners;
  // One entry per split part, in the same order as the parts in `splits`; an empty entry is a part
  // without an owner.
  std::map<std::int64_t, std::vector<std::optional<fin_db::owners::Owner>>> split_owners;
  std::map<std::int64_t, std::string> merchants;
  std::set<std::int64_t> hidden;
};

// Loads each kind of extra for the whole books at once, so that line_json needs only map lookups
// and no query per line.
Result<Extras> read_extras(const fin_db::Db& db) {
  Extras x;
  auto assign = [](auto& into, auto r) -> Result<void> {
    if (!r) return tl::unexpected(store_error(r.error()));
    into = std::move(*r);
    return {};
  };
  // The braced list is built in full before the loop starts, so all nine reads run even if an
  // early one fails. The error returned is that of the first failed read in this order.
  for (auto step : {assign(x.account_names, fin_db::backup::all_account_names(db)),
                    assign(x.notes, fin_db::lines::txn_extras(db)),
                    assign(x.splits, fin_db::splits::all_sided_splits(db)),
                    assign(x.sides, fin_db::sides::txn_sides(db)),
                    assign(x.side_by, fin_db::sides::txn_side_by(db)),
                    assign(x.owners, fin_db::owners::txn_owners(db)),
                    assign(x.split_owners, fin_db::splits::split_owners(db)),
                    assign(x.merchants, fin_db::lines::txn_merchants(db)),
                    assign(x.hidden, fin_db::flags::hidden_ids(db))}) {
    if (!step) return tl::unexpected(step.error());
  }
  return x;
}

// Extras are written only where the line has them, and the restore reads a missing member as its
// default. The order of assignment here does not shape the file, since the object sorts its keys.
Json line_json(const Txn& t, const Extras& x) {
  Json j = Json::object();
  const auto name = x.account_names.find(t.account_id);
  j["account"] = name != x.account_names.end() ? name->second : std::string();
  j["amountCents"] = t.cents.cents();
  j["category"] = t.category ? Json(*t.category) : Json(nullptr);
  j["day"] = fin_core::day::format_day(t.day);
  j["memo"] = t.memo;
  j["payee"] = t.payee;
  if (x.hidden.contains(t.id)) j["hidden"] = true;
  if (const auto m = x.merchants.find(t.id); m != x.merchants.end()) j["merchant"] = m->second;
  if (const auto n = x.notes.find(t.id); n != x.notes.end()) {
    j["note"] = n->second.note;
    j["tags"] = n->second.tags;
  }
  // `sideBy` is written only beside a side, because the restore applies it only together with one.
  if (const auto s = x.sides.find(t.id); s != x.sides.end()) {
    j["side"] = s->second.text();
    if (const auto by = x.side_by.find(t.id); by != x.side_by.end())
      j["sideBy"] = by->second.text();
  }
  if (const auto o = x.owners.find(t.id); o != x.owners.end()) j["owner"] = o->second.text();
  if (const auto parts = x.splits.find(t.id); parts != x.splits.end() && !parts->second.empty()) {
    const auto owned = x.split_owners.find(t.id);
    Json list = Json::array();
    for (std::size_t i = 0; i < parts->second.size(); ++i) {
      const auto& part = parts->second[i];
      Json p = {{"category", part.category}, {"cents", part.cents.cents()}};
      if (part.side) p["side"] = part.side->text();
      // The owners' list may be missing or shorter than the parts, so the index is checked before
      // it is used.
      if (owned != x.split_owners.end() && i < owned->second.size() && owned->second[i])
        p["owner"] = owned->second[i]->text();
      list.push_back(std::move(p));
    }
    j["splits"] = std::move(list);
  }
  return j;
}

}  // namespace

namespace {

// Members are written by hand in sorted key order: accounts, app, backupVersion, documents,
// exportedOn, settings, transactions. A new member has to go in at its sorted place. A failure can
// come after pieces were already handed on, so the caller must not keep what it received before an
// error.
Result<void> write_backup(const App& app, const fin_core::PutPiece& put_piece) {
  const fin_db::Db& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(auto institutions, read(fin_db::accounts::account_institutions(db)));
  MARLOW_ASSIGN_OR_RETURN(auto listed_accounts, accounts::list(app));
  // A line dated outside these bounds would not be in the backup.
  MARLOW_ASSIGN_OR_RETURN(
      auto lines, read(fin_db::lines::txns_between(db, *fin_core::day::parse_day("1900-01-01"),
                                                   *fin_core::day::parse_day("2200-01-01"))));
  // The id settles the order within a day, so the same books give the same list each time. Day
  // order also lets the restore take its in-order write path.
  std::sort(lines.begin(), lines.end(), [](const Txn& a, const Txn& b) {
    return a.day != b.day ? a.day < b.day : a.id < b.id;
  });
  std::map<std::int64_t, std::size_t> positions;
  for (std::size_t i = 0; i < lines.size(); ++i) positions.emplace(lines[i].id, i);
  MARLOW_ASSIGN_OR_RETURN(auto extras, read_extras(db));

  MARLOW_ASSIGN_OR_RETURN(auto links, read(fin_db::documents::receipt_links(db)));
  std::map<std::int64_t, std::int64_t> receipt_of;
  // emplace keeps the first link when a document has more than one.
  for (const auto& link : links) receipt_of.emplace(link.document_id, link.txn_id);
  MARLOW_ASSIGN_OR_RETURN(auto stored_documents, read(fin_db::documents::list_documents(db, "")));
  std::sort(stored_documents.begin(), stored_documents.end(),
            [](const auto& a, const auto& b) { return a.id < b.id; });

  Json settings = Json::object();
  // A key with no stored value is left out rather than written as null, so the restore does not
  // touch it.
  for (const std::string_view key : kSettingKeys) {
    MARLOW_ASSIGN_OR_RETURN(auto value, read(db.get_setting(key)));
    if (value) settings[std::string(key)] = stored_json(*value);
  }

  Out out(put_piece);
  out.text() = "{\n";
  ArrayOut account_list(out, "accounts");
  for (const AccountRow& a : listed_accounts) {
    const auto institution = institutions.find(a.id);
    // The restore takes the opening amount and not `balanceCents`, which it does not read.
    auto added = account_list.item(
        Json{{"amountsReversed", a.amounts_reversed ? Json(*a.amounts_reversed) : Json(nullptr)},
             {"balanceCents", a.balance_cents},
             {"institution", institution != institutions.end() && !institution->second.empty()
                                 ? Json(institution->second)
                                 : Json(nullptr)},
             {"kind", a.kind},
             {"name", a.name},
             {"openingCents", a.opening_cents},
             {"owner", a.owner},
             {"side", a.side}});
    if (!added) return added;
  }
  account_list.close();
  // The restore refuses a file unless the app is exactly this name and the version is 1.
  out.text() += ",\n  \"app\": \"Marlow\",\n  \"backupVersion\": 1,\n";
  ArrayOut document_list(out, "documents");
  for (const auto& row : stored_documents) {
    // Contents are fetched one document at a time, so the raw bytes of only one are held here.
    MARLOW_ASSIGN_OR_RETURN(auto file, read(fin_db::documents::get_document(db, row.id)));
    if (!file) continue;  // gone meanwhile
    MARLOW_ASSIGN_OR_RETURN(auto body, read(fin_db::documents::document_text(db, row.id)));
    const auto link = receipt_of.find(row.id);
    // Two lookups, document to line and line to place. If either finds nothing, the result is the
    // end iterator and `receiptFor` becomes null.
    const auto position = link == receipt_of.end() ? positions.end() : positions.find(link->second);
    MARLOW_TRY(document_list.item(
        Json{{"added", row.added},
             {"body", body.value_or("")},
             {"content", base64(file->content)},
             {"fields", stored_json(row.fields)},
             {"kind", row.kind},
             {"name", file->name},
             {"receiptFor", position != positions.end() ? Json(position->second) : Json(nullptr)},
             {"year", row.year ? Json(*row.year) : Json(nullptr)}}));
  }
  document_list.close();
  out.text() += fmt::format(",\n  \"exportedOn\": \"{}\",\n  \"settings\": ",
                            fin_core::day::format_day(app.today()));
  // Depth 1 because this is a member of the top object: its own members land 4 spaces in and its
  // closing brace 2.
  put(out.text(), settings, 1);
  out.text() += ",\n";
  ArrayOut line_list(out, "transactions");
  for (const Txn& t : lines) {
    if (auto added = line_list.item(line_json(t, extras)); !added) return added;
  }
  line_list.close();
  out.text() += "\n}";
  // Hands on whatever has gathered since the last full piece; without it the end of the file would
  // be lost.
  return out.spill(true);
}

}  // namespace

// The callback below cannot fail, so an error here comes from reading the books, and the partial
// text is dropped with it.
Result<std::string> backup_json(const App& app) {
  std::string text;
  MARLOW_TRY(write_backup(app, [&](std::string_view piece) -> tl::expected<void, std::string> {
    text += piece;
    return {};
  }));
  return text;
}

Result<std::filesystem::path> export_backup(const App& app, const std::filesystem::path& folder) {
  // The folder the person named, where it leads now, made private when missing.
  const auto dir = fin_core::file_io::open_chosen_folder(folder, true, 0700);
  if (!dir) return fail(fin_core::file_io::errno_text(dir.error()));
  const std::string stem = "marlow-backup-" + fin_core::day::format_day(app.today());
  // The books' own failure keeps its text; the store's message comes back through the writer.
  std::optional<AppError> failure;
  auto written = fin_core::write_new(
      dir->get(),
      [&](std::uint64_t n) {
        // The first name is the plain one, such as marlow-backup-2026-01-31.json; an `n` of 2
        // gives marlow-backup-2026-01-31 (2).json.
        return n == 1 ? stem + ".json" : fmt::format("{} ({}).json", stem, n);
      },
      [&](const fin_core::PutPiece& put) -> tl::expected<void, std::string> {
        auto done = write_backup(app, put);
        if (!done) {
          // The writer's callback can return only a string, so the full error is set aside here
          // and preferred over the writer's text below.
          failure = done.error();
          return tl::unexpected(done.error().text());
        }
        return {};
      });
  if (!written) return tl::unexpected(failure ? *failure : AppError(written.error()));
  return folder / *written;
}

// ---- People ----

std::vector<Person> people_of(const Json& household) {
  // Malformed input is not an error: an entry without a usable string id is skipped, and a missing
  // name becomes empty. Ids are trimmed here, names only when they are compared.
  std::vector<Person> out;
  if (!household.is_object()) return out;
  const auto people = household.find("people");
  if (people == household.end() || !people->is_array()) return out;
  for (const Json& entry : *people) {
    if (!entry.is_object()) continue;
    const auto id = entry.find("id");
    if (id == entry.end() || !id->is_string()) continue;
    std::string key = fin_core::text::trim(id->get<std::string>());
    if (key.empty()) continue;
    const auto name = entry.find("name");
    out.push_back({std::move(key), name != entry.end() && name->is_string()
                                       ? name->get<std::string>()
                                       : std::string()});
  }
  return out;
}

// Translates an owner written with the file's keys into one with this household's keys. Missing or
// unreadable text and an unmatched person all give none, so the line is restored without that
// owner. A joint owner names no person and needs no lookup.
std::optional<fin_db::owners::Owner> People::owner(const std::optional<std::string>& text) const {
  if (!text) return std::nullopt;
  auto read = fin_db::owners::Owner::parse(*text);
  if (!read) return std::nullopt;
  if (read->is_joint()) return *read;
  const auto found = map.find(read->person_key());
  if (found == map.end()) return std::nullopt;
  return fin_db::owners::Owner(fin_db::owners::Owner::Person{found->second});
}

std::vector<std::string> People::unmatched() const {
  std::vector<std::string> out;
  for (const Person& p : unmatched_people) out.push_back(p.name);
  return out;
}

// For books with no saved household: the file's owners keep the keys that its own household
// setting uses.
People same_keys(const std::vector<Person>& file) {
  People out;
  for (const Person& p : file) out.map[p.key] = p.key;
  return out;
}

// Pairs by key, then by name, then by place, the surest sign first. Take a file of p1 "Ann" and p2
// "Bo" and a household of x1 "bo" and x2 "Anna". No key fits, the name pairs p2 with x1, and p1
// stays unmatched because x1, at its own place, is taken.
People match(const std::vector<Person>& file, const std::vector<Person>& household) {
  std::vector<std::optional<std::size_t>> pair(file.size());
  std::vector<bool> taken(household.size(), false);
  // The first free person who fits wins. Pairs from earlier passes stand, and `taken` keeps two
  // people of the file from becoming one person of the household.
  const auto pass = [&](auto fits) {
    for (std::size_t f = 0; f < file.size(); ++f) {
      if (pair[f]) continue;
      for (std::size_t h = 0; h < household.size(); ++h) {
        if (taken[h] || !fits(f, h)) continue;
        pair[f] = h;
        taken[h] = true;
        break;
      }
    }
  };
  pass([&](std::size_t f, std::size_t h) { return file[f].key == household[h].key; });
  pass([&](std::size_t f, std::size_t h) {
    const std::string name = fin_core::text::trim(file[f].name);
    // Empty names are kept out, or two nameless people would count as the same.
    return !name.empty() &&
           fin_core::text::iequals_ascii(name, fin_core::text::trim(household[h].name));
  });
  // Place says something only when both lists have the same length.
  if (file.size() == household.size()) pass([](std::size_t f, std::size_t h) { return f == h; });
  People out;
  for (std::size_t f = 0; f < file.size(); ++f) {
    if (pair[f]) {
      out.map[file[f].key] = household[*pair[f]].key;
    } else {
      out.unmatched_people.push_back(file[f]);
    }
  }
  return out;
}

// Members come out in the order they are set here, since this JSON type keeps insertion order.
fin_core::json::OrderedJson to_json(const RestoreReport& r) {
  fin_core::json::OrderedJson j = fin_core::json::OrderedJson::object();
  // Counts the distinct account names the restore found or created, not only new accounts.
  j["accounts"] = r.accounts;
  j["added"] = r.added;
  j["skippedDuplicates"] = r.skipped_duplicates;
  j["skippedClosed"] = r.skipped_closed;
  j["settingsRestored"] = r.settings_restored;
  j["documentsRestored"] = r.documents_restored;
  j["unmatchedPeople"] = r.unmatched_people;
  j["shortened"] = r.shortened;
  return j;
}

}  // namespace fin_app::backup
