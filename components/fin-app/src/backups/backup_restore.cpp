// backup_restore.cpp: merging a portable backup into the open books. The whole file is checked
// and read before anything is written; the writing is one store transaction. The text is read
// as a stream, twice: once for its small members (the app, the version, the settings), then
// entry by entry for its lists, each entry read into the restore's own form and dropped, so a
// large file never stands in memory as a JSON value. Its texts are kept as a statement's are:
// plain, and no longer than the books keep; what had to be cut is said in the answer.
#include <sodium.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "fin_app/ai/ai_chain.hpp"
#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/backups/backup.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/smart_rules.hpp"
#include "fin_app/days.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/setting_shapes.hpp"
#include "fin_app/text_limits.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/bulk_indexes.hpp"
#include "fin_db/documents.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/import.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/listing.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"
#include "fin_log/log.hpp"

namespace fin_app::backup {

namespace {

using fin_core::json::Json;
using fin_db::owners::Owner;
using fin_db::sides::Side;
using fin_db::sides::SideBy;

// ---- Reading fields: a missing key or one of the wrong type takes the default ----

const Json* field(const Json& entry, std::string_view key) {
  if (!entry.is_object()) return nullptr;
  const auto found = entry.find(key);
  return found == entry.end() ? nullptr : &*found;
}

std::optional<std::string> opt_text(const Json& entry, std::string_view key) {
  const Json* v = field(entry, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::string text(const Json& entry, std::string_view key, std::string_view otherwise = "") {
  return opt_text(entry, key).value_or(std::string(otherwise));
}

// A whole number within the signed 64-bit range; none for a fraction or anything else.
std::optional<std::int64_t> as_i64(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::int64_t> opt_i64(const Json& entry, std::string_view key) {
  const Json* v = field(entry, key);
  return v == nullptr ? std::nullopt : as_i64(*v);
}

bool flag(const Json& entry, std::string_view key) {
  const Json* v = field(entry, key);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

std::optional<Side> opt_side(const Json& entry, std::string_view key) {
  const auto t = opt_text(entry, key);
  if (!t) return std::nullopt;
  auto side = Side::parse(*t);
  return side ? std::optional<Side>(*side) : std::nullopt;
}

// The standard alphabet with canonical padding, the whole text.
std::optional<std::string> from_base64(std::string_view text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// ---- How long a text of the file may be ----

struct Cap {
  std::size_t chars;
  std::string_view shown;
};
// Payees, memos, categories, merchants, tags and names: far past any a bank or a person writes.
constexpr Cap kTextCap{1'000, "1,000"};
// A line's note, and each text of a setting.
constexpr Cap kNoteCap{10'000, "10,000"};
// Every text of the file is cut as it is read to a little more than the longest the books keep
// (in bytes, at most four a character), so a long one costs no more than this; only a
// document's content and body are read whole.
constexpr std::size_t kReadBytes = text_limits::read_bytes(kNoteCap.chars);

// The texts of the file that were cut to their cap, counted by what they were, for the
// sentences of the answer.
class Cuts {
 public:
  enum Field : std::uint8_t {
    AccountName,
    Institution,
    Payee,
    Memo,
    LineAccount,
    Category,
    SplitCategory,
    Merchant,
    Note,
    Tags,
    DocumentName,
    DocumentKind,
    DocumentAdded,
    DocumentFields,
    kFields
  };

  // The text as the books keep it: plain, as a statement's texts are (no control characters,
  // no direction marks), and at most the field's cap, counted when it had to be cut at
  // `place` (its 0-based position in its list).
  std::string kept(std::string_view text, Field field, std::size_t place) {
    return cut_to(text, kRows[field].cap, [&] { note(field, place); });
  }
  template <class Noted>
  static std::string cut_to(std::string_view text, const Cap& cap, Noted noted) {
    bool cut = false;
    std::string kept = text_limits::kept(text, cap.chars, cut);
    if (cut) noted();
    return kept;
  }
  // Every text of a setting's value, counted by its key.
  void keep_setting(Json& value, std::string_view key) {
    if (const auto cut = text_limits::keep_texts(value, kNoteCap.chars); cut != 0)
      settings_[std::string(key)] += cut;
  }
  // A document's fields as the store keeps them: labels of a name's length, within the
  // characters of a note.
  std::string kept_fields(std::string_view text, std::size_t place) {
    text_limits::Shortened shortened;
    std::string kept = text_limits::kept_fields(text, shortened);
    if (shortened.texts != 0) note(DocumentFields, place);
    if (shortened.lists != 0) shortened_in("documents");
    return kept;
  }
  // A value of `list` (or of the setting `key`) whose lists held more than the books keep.
  void shortened_in(std::string_view list) { ++lists_[std::string(list)]; }
  // A line at `place` whose split parts were more than the books keep: it is restored unsplit,
  // since a line's parts are kept whole or not at all.
  void unsplit(std::size_t place) { unsplit_.note(place); }
  void shortened_setting(std::string_view key) { shortened_settings_.emplace(key); }

  // A list read again starts its count again.
  void restart(std::string_view list) {
    for (std::size_t f = 0; f < kFields; ++f)
      if (kRows[f].list == list) counts_[f] = {};
    lists_.erase(std::string(list));
    if (list == "transactions") unsplit_ = {};
  }

  // "The payee of line 3 of the backup was longer than 1,000 characters, so it was cut to that
  // length.", "The payees of 2 lines of the backup were ..., so they were cut to that length;
  // the first is line 3.", and for each setting written, "2 texts of the backed-up setting
  // "goals" were ...".
  std::vector<std::string> sentences(const std::vector<std::string>& written) const {
    std::vector<std::string> out;
    for (std::size_t f = 0; f < kFields; ++f) {
      const Row& row = kRows[f];
      const Count& c = counts_[f];
      if (c.count == 1) {
        out.push_back(fmt::format(
            "The {} of {} {} of the backup was longer than {} characters, so it was cut to that "
            "length.",
            row.what, row.thing, c.first + 1, row.cap.shown));
      } else if (c.count > 1) {
        out.push_back(fmt::format(
            "The {} of {} {} of the backup were longer than {} characters, so they were cut to "
            "that length; the first is {} {}.",
            row.whats, c.count, row.things, row.cap.shown, row.thing, c.first + 1));
      }
    }
    if (unsplit_.count == 1) {
      out.push_back(fmt::format(
          "The split of line {} of the backup had more parts than the books keep, so that line "
          "was restored without its split.",
          unsplit_.first + 1));
    } else if (unsplit_.count > 1) {
      out.push_back(fmt::format(
          "The splits of {} lines of the backup had more parts than the books keep, so those "
          "lines were restored without their splits; the first is line {}.",
          unsplit_.count, unsplit_.first + 1));
    }
    for (const std::string_view key : kSettingKeys) {
      const auto n = settings_.find(key);
      if (n == settings_.end() || std::find(written.begin(), written.end(), key) == written.end())
        continue;
      out.push_back(fmt::format(
          "{} of the backed-up setting \"{}\" {} longer than {} characters, so {} cut to that "
          "length.",
          n->second == 1 ? std::string("A text") : fmt::format("{} texts", n->second), key,
          n->second == 1 ? "was" : "were", kNoteCap.shown,
          n->second == 1 ? "it was" : "they were"));
    }
    std::size_t lists = 0;
    for (const auto& [list, n] : lists_) lists += n;
    for (const auto& key : shortened_settings_)
      if (std::find(written.begin(), written.end(), key) != written.end()) ++lists;
    if (lists != 0)
      out.push_back(fmt::format(
          "{} in the backup held more than the books keep, so the rest of {} was left out.",
          lists == 1 ? std::string("A list") : fmt::format("{} lists", lists),
          lists == 1 ? "it" : "each"));
    return out;
  }

 private:
  struct Row {
    std::string_view list, what, whats, thing, things;
    Cap cap;
  };
  static constexpr Row kRows[kFields] = {
      {"accounts", "name", "names", "account", "accounts", kTextCap},
      {"accounts", "institution", "institutions", "account", "accounts", kTextCap},
      {"transactions", "payee", "payees", "line", "lines", kTextCap},
      {"transactions", "memo", "memos", "line", "lines", kTextCap},
      {"transactions", "account name", "account names", "line", "lines", kTextCap},
      {"transactions", "category", "categories", "line", "lines", kTextCap},
      {"transactions", "split category", "split categories", "line", "lines", kTextCap},
      {"transactions", "merchant name", "merchant names", "line", "lines", kTextCap},
      {"transactions", "note", "notes", "line", "lines", kNoteCap},
      {"transactions", "tags", "tags", "line", "lines", kTextCap},
      {"documents", "name", "names", "document", "documents", kTextCap},
      {"documents", "kind", "kinds", "document", "documents", kTextCap},
      {"documents", "date added", "dates added", "document", "documents", kTextCap},
      {"documents", "field list", "field lists", "document", "documents", kTextCap},
  };
  // How many entries of a list, counted once each, and the first.
  struct Count {
    std::size_t count = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    void note(std::size_t place) {
      if (count > 0 && last == place) return;
      if (count == 0) first = place;
      ++count;
      last = place;
    }
  };
  void note(Field field, std::size_t place) { counts_[field].note(place); }

  std::array<Count, kFields> counts_{};
  Count unsplit_;
  std::map<std::string, std::size_t, std::less<>> settings_;
  std::map<std::string, std::size_t, std::less<>> lists_;
  std::set<std::string, std::less<>> shortened_settings_;
};

// ---- Reading the text as a stream ----

using fin_core::json::BoundedReader;
using fin_core::json::Bounds;

// Each text of a value, member names too, read to a little more than the books keep of any.
constexpr Bounds kTextBounds = text_limits::read_bounds(kNoteCap.chars, kReadBytes);
// No member the reader knows at the top of the file, nor any setting's key, is named longer.
constexpr std::size_t kKnownName = 32;

// How an entry's member is read: a document's content and text whole, its fields and a line's
// split parts within what the books keep of them, every other value as a text.
Bounds entry_bounds(std::string_view list, std::string_view key) {
  if (list == "documents" && (key == "content" || key == "body")) return {};
  if (list == "documents" && key == "fields")
    return text_limits::read_bounds(kTextCap.chars, text_limits::kFieldsBytes);
  if (list == "transactions" && key == "splits")
    return text_limits::read_bounds(kNoteCap.chars, text_limits::kSplitsBytes);
  return kTextBounds;
}

// The members of the text's top-level object, each handed to `member` with the reader at its
// value, which it reads or skips (false when what it read is not JSON). Answers whether the
// text is one JSON value; `object` tells whether that is an object. Of repeated names inside a
// value, the later member stays, as the JSON value would have it.
template <class Member>
bool each_member(std::string_view text, bool& object, Member member) {
  fin_core::WholeText whole(text);
  BoundedReader in(whole, BoundedReader::Repeats::LastStays);
  in.skip_byte_order_mark();
  object = in.peek() == '{';
  if (!object) return in.skip() && in.at_end();
  if (!in.open_object()) return false;
  while (true) {
    std::string name;
    bool cut = false;
    const auto more = in.next_member(name, kKnownName, &cut);
    if (!more) return false;
    if (!*more) return in.at_end();
    if (!member(in, cut ? std::string_view() : std::string_view(name))) return false;
  }
}

// An entry of a list, at `place` in it: an object read member by member within `entry_bounds`
// (the later of a repeated member stays), or any other value as a text would be.
tl::expected<Json, std::string> read_entry(BoundedReader& in, std::string_view list,
                                           std::size_t place, Cuts& cuts) {
  if (in.peek() != '{') return in.value(kTextBounds);
  MARLOW_TRY(in.open_object());
  Json entry = Json::object();
  while (true) {
    std::string name;
    MARLOW_ASSIGN_OR_RETURN(const bool more, in.next_member(name, kReadBytes));
    if (!more) return entry;
    fin_core::json::Kept kept;
    // A document's fields given as their text are read as far as their whole bound.
    const bool fields_text = list == "documents" && name == "fields" && in.peek() == '"';
    MARLOW_ASSIGN_OR_RETURN(auto value, in.value(fields_text ? Bounds{text_limits::kFieldsBytes,
                                                                      text_limits::kFieldsBytes}
                                                             : entry_bounds(list, name),
                                                 &kept));
    // A document's fields given as their list are held to their characters as they are read, so
    // that what is left out is said once.
    if (list == "documents" && name == "fields" && !fields_text &&
        text_limits::keep_fields_within(value))
      kept.dropped = true;
    if (kept.dropped && list == "transactions" && name == "splits") {
      // A line's parts past their bound are left out whole.
      cuts.unsplit(place);
      value = nullptr;
    } else if (kept.dropped) {
      cuts.shortened_in(list);
    }
    entry[name] = std::move(value);
  }
}

// The objects of the list here, each checked and left; none when it is no list.
bool count_entries(BoundedReader& in, std::size_t& count) {
  count = 0;
  if (in.peek() != '[') return static_cast<bool>(in.skip());
  if (!in.open_list()) return false;
  while (true) {
    const auto more = in.next_entry();
    if (!more) return false;
    if (!*more) return true;
    if (in.peek() == '{') ++count;
    if (!in.skip()) return false;
  }
}

// What the settings member holds of the settings a backup carries: each value read within what
// the books keep of a setting, its texts kept as they are, and held as its text (a value held as
// JSON takes many times its text); the household's also as its value, for its people.
struct SettingsIn {
  std::map<std::string, std::string, std::less<>> texts;
  std::optional<Json> household;
};

// The settings member, or none when it is no object; given again, it counts as the last.
bool read_settings(BoundedReader& in, SettingsIn& settings, Cuts& cuts) {
  settings = SettingsIn();
  if (in.peek() != '{') return static_cast<bool>(in.skip());
  if (!in.open_object()) return false;
  while (true) {
    std::string key;
    bool cut = false;
    const auto more = in.next_member(key, kKnownName, &cut);
    if (!more) return false;
    if (!*more) return true;
    if (cut || std::find(std::begin(kSettingKeys), std::end(kSettingKeys), key) ==
                   std::end(kSettingKeys)) {
      if (!in.skip()) return false;
      continue;
    }
    fin_core::json::Kept kept;
    auto value =
        in.value(text_limits::read_bounds(kNoteCap.chars, text_limits::kSettingBytes), &kept);
    if (!value) return false;
    if (kept.dropped) cuts.shortened_setting(key);
    cuts.keep_setting(*value, key);
    if (key == "household") settings.household = *value;
    settings.texts.insert_or_assign(
        key, value->is_string() ? value->get<std::string>() : fin_core::json::write(*value));
  }
}

// "Line {n} of the backup: That amount is too large." past what one line of the books holds,
// as a statement's line is refused.
Result<void> within_limit(std::int64_t cents, std::size_t position) {
  if (fin_core::money::within_line_limit(cents)) return {};
  return fail(fmt::format("Line {} of the backup: That amount is too large.", position + 1));
}

// ---- What the file holds, read whole before anything is written ----

struct AccountIn {
  std::string name;
  std::string kind;
  std::optional<std::string> institution;
  std::optional<std::int64_t> opening;
  std::optional<Side> side;
  std::optional<Owner> owner;
  std::optional<bool> amounts_reversed;
};

// What a line holds besides its row; most lines hold none of it.
struct Extras {
  std::string note;
  std::string tags;
  std::optional<std::string> merchant;
  bool hidden = false;
  std::vector<fin_db::ledger::SidedSplit> parts;
  std::vector<std::optional<Owner>> part_owners;
  std::optional<Side> side;
  std::optional<SideBy> side_by;
  std::optional<Owner> owner;

  bool any() const {
    return !note.empty() || !tags.empty() || merchant || hidden || !parts.empty() || side ||
           side_by || owner;
  }
};

struct LineIn {
  fin_db::ledger::NewTxn row;  // its account still to be found, by `account`
  std::string account;
  std::optional<Extras> extras;
};

struct DocIn {
  std::string name;
  std::string content;
  std::string kind;
  std::optional<std::int32_t> year;
  std::string added;
  std::string fields;
  std::string body;
  std::optional<std::uint64_t> receipt_for;
};

// The lines as the store takes them, each with the number of its account's name and its place
// in the file's list, and the extras of the few that have any. Room for every line of the file
// is taken at the start, so the rows are never moved or held twice.
struct LinesIn {
  std::vector<fin_db::ledger::NewTxn> rows;  // their accounts still to be set
  std::vector<std::uint32_t> account;
  std::vector<std::size_t> position;
  std::deque<std::pair<std::size_t, Extras>> extras;  // by row, in their order, never moved
  std::vector<std::string> names;                     // in the order lines first name them
  std::map<std::string, std::uint32_t, std::less<>> numbers;

  explicit LinesIn(std::size_t room = 0) {
    rows.reserve(room);
    account.reserve(room);
    position.reserve(room);
  }
  void add(LineIn line, std::size_t at) {
    const auto [name, fresh] =
        numbers.try_emplace(std::move(line.account), static_cast<std::uint32_t>(names.size()));
    if (fresh) names.push_back(name->first);
    if (line.extras) extras.emplace_back(rows.size(), std::move(*line.extras));
    rows.push_back(std::move(line.row));
    account.push_back(name->second);
    position.push_back(at);
  }
};

struct Contents {
  std::vector<AccountIn> accounts;
  LinesIn lines;  // room taken when the file's list is read
  std::uint64_t skipped_closed = 0;
  std::vector<DocIn> documents;
  std::vector<std::pair<std::string, std::string>> settings;
};

Result<AccountIn> read_account(const Json& entry, std::size_t position, const People& people,
                               Cuts& cuts) {
  const auto name = opt_text(entry, "name");
  if (!name) return fail("A backed-up account has no name.");
  AccountIn a;
  a.name = cuts.kept(*name, Cuts::AccountName, position);
  a.kind = text(entry, "kind", "checking");
  if (const auto institution = opt_text(entry, "institution"))
    a.institution = cuts.kept(*institution, Cuts::Institution, position);
  if (a.institution && a.institution->empty()) a.institution.reset();
  a.opening = opt_i64(entry, "openingCents");
  if (a.opening && !fin_core::money::within_line_limit(*a.opening))
    return fail(fmt::format("The backed-up account \"{}\": That amount is too large.", a.name));
  a.side = opt_side(entry, "side");
  a.owner = people.owner(opt_text(entry, "owner"));
  if (const Json* v = field(entry, "amountsReversed"); v != nullptr && v->is_boolean())
    a.amounts_reversed = v->get<bool>();
  return a;
}

// The line, or none when its month is closed in these books.
Result<std::optional<LineIn>> read_line(const App& app, const Json& entry, std::size_t position,
                                        const People& people, Cuts& cuts) {
  const auto kept = [&](std::string_view key, Cuts::Field field) {
    return cuts.kept(text(entry, key), field, position);
  };
  MARLOW_ASSIGN_OR_RETURN(auto day, parse_day(text(entry, "day")));
  const auto cents = opt_i64(entry, "amountCents");
  if (!cents) return fail("A backed-up transaction has no amount.");
  MARLOW_TRY(within_limit(*cents, position));
  MARLOW_ASSIGN_OR_RETURN(auto closed, close::is_month_closed(app, day));
  if (closed) return std::optional<LineIn>();
  LineIn l;
  std::optional<std::string> category;
  if (const auto given = opt_text(entry, "category"))
    category = cuts.kept(*given, Cuts::Category, position);
  l.row = {{},
           day,
           *cents,
           kept("payee", Cuts::Payee),
           kept("memo", Cuts::Memo),
           std::move(category),
           std::nullopt};
  l.account = kept("account", Cuts::LineAccount);
  Extras x;
  x.note = kept("note", Cuts::Note);
  x.tags = kept("tags", Cuts::Tags);
  if (const auto merchant = opt_text(entry, "merchant"))
    x.merchant = cuts.kept(*merchant, Cuts::Merchant, position);
  x.hidden = flag(entry, "hidden");
  if (const Json* splits = field(entry, "splits"); splits != nullptr && splits->is_array()) {
    for (const Json& part : *splits) {
      const auto category = opt_text(part, "category");
      const auto part_cents = opt_i64(part, "cents");
      if (!category || !part_cents) continue;
      MARLOW_TRY(within_limit(*part_cents, position));
      x.parts.push_back({cuts.kept(*category, Cuts::SplitCategory, position),
                         fin_core::money::Money(*part_cents), opt_side(part, "side")});
      x.part_owners.push_back(people.owner(opt_text(part, "owner")));
    }
  }
  x.side = opt_side(entry, "side");
  if (const auto by = opt_text(entry, "sideBy")) {
    if (auto read = SideBy::parse(*by)) x.side_by = *read;
  }
  x.owner = people.owner(opt_text(entry, "owner"));
  if (x.any()) l.extras = std::move(x);
  return std::optional<LineIn>(std::move(l));
}

Result<DocIn> read_document(const Json& entry, std::size_t position, Cuts& cuts) {
  const auto name = opt_text(entry, "name");
  DocIn d;
  if (name) d.name = cuts.kept(*name, Cuts::DocumentName, position);
  if (fin_core::text::trim(d.name).empty()) return fail("A backed-up document has no name.");
  auto content = from_base64(text(entry, "content"));
  if (!content) return fail(fmt::format("The backed-up document \"{}\" is damaged.", d.name));
  d.content = std::move(*content);
  d.kind = cuts.kept(text(entry, "kind", "Document"), Cuts::DocumentKind, position);
  if (const auto year = opt_i64(entry, "year"); year && std::in_range<std::int32_t>(*year))
    d.year = static_cast<std::int32_t>(*year);
  d.added = cuts.kept(text(entry, "added"), Cuts::DocumentAdded, position);
  const Json* fields = field(entry, "fields");
  if (fields == nullptr || fields->is_null()) {
    d.fields = "[]";
  } else {
    d.fields = cuts.kept_fields(
        fields->is_string() ? fields->get<std::string>() : fin_core::json::write(*fields),
        position);
  }
  d.body = text(entry, "body");
  if (const auto at = opt_i64(entry, "receiptFor"); at && *at >= 0)
    d.receipt_for = static_cast<std::uint64_t>(*at);
  return d;
}

// The household's people, read as the owner lookup reads them.
Result<People> people_map(const App& app, const Json* household) {
  const auto file_people = household != nullptr ? people_of(*household) : std::vector<Person>();
  MARLOW_ASSIGN_OR_RETURN(auto saved, household::is_saved(app));
  if (!saved) return same_keys(file_people);
  MARLOW_ASSIGN_OR_RETURN(auto ours, household::peek(app));
  std::vector<Person> people;
  for (const household::PersonRow& p : ours.people) people.push_back({p.id, p.name});
  return match(file_people, people);
}

// The lists read entry by entry, and the settings of the file's settings member. A list's first
// fault is kept while the reading goes on; the accounts' come before the lines', the lines'
// before the documents'.
Result<Contents> read_contents(const App& app, std::string_view text, const SettingsIn& settings,
                               const People& people, std::size_t room, Cuts& cuts) {
  Contents c;
  c.lines = LinesIn(room);
  std::map<std::string, AppError, std::less<>> faults;
  const auto restart = [&](std::string_view list) {
    faults.erase(std::string(list));
    cuts.restart(list);
    if (list == "accounts") c.accounts.clear();
    if (list == "transactions") {
      c.lines = LinesIn(room);
      c.skipped_closed = 0;
    }
    if (list == "documents") c.documents.clear();
  };
  const auto take = [&](std::string_view list, std::size_t position, Json entry) {
    if (faults.contains(list)) return;
    const auto note = [&](const AppError& e) { faults.emplace(std::string(list), e); };
    if (list == "accounts") {
      if (auto a = read_account(entry, position, people, cuts))
        c.accounts.push_back(std::move(*a));
      else
        note(a.error());
    } else if (list == "transactions") {
      auto l = read_line(app, entry, position, people, cuts);
      if (!l) {
        note(l.error());
      } else if (*l) {
        c.lines.add(std::move(**l), position);
      } else {
        ++c.skipped_closed;
      }
    } else if (auto d = read_document(entry, position, cuts)) {
      c.documents.push_back(std::move(*d));
    } else {
      note(d.error());
    }
  };
  static constexpr std::string_view kLists[] = {"accounts", "transactions", "documents"};
  bool object = false;
  const bool read = each_member(text, object, [&](BoundedReader& in, std::string_view name) {
    if (std::find(std::begin(kLists), std::end(kLists), name) == std::end(kLists))
      return static_cast<bool>(in.skip());
    // A list given again starts again; given as anything but a list, it holds nothing.
    restart(name);
    if (in.peek() != '[') return static_cast<bool>(in.skip());
    if (!in.open_list()) return false;
    for (std::size_t position = 0;; ++position) {
      const auto more = in.next_entry();
      if (!more) return false;
      if (!*more) return true;
      auto entry = read_entry(in, name, position, cuts);
      if (!entry) return false;
      take(name, position, std::move(*entry));
    }
  });
  if (!read) return fail("That file isn't a Marlow backup (it isn't valid JSON).");
  for (const std::string_view list : kLists) {
    if (const auto fault = faults.find(list); fault != faults.end())
      return tl::unexpected(fault->second);
  }
  for (const std::string_view key : kSettingKeys) {
    const auto value = settings.texts.find(key);
    if (value == settings.texts.end()) continue;
    // A setting its own page could not read would break that page, and every later restore.
    if (auto fault = setting_shapes::fault(key, value->second)) {
      fin_log::warn("fin_app::backup", "the backed-up setting {} does not read: {}", key, *fault);
      return fail(fmt::format("The backed-up setting \"{}\" is damaged.", key));
    }
    c.settings.emplace_back(key, value->second);
  }
  return c;
}

// ---- Writing ----

template <class T>
Result<T> store(tl::expected<T, fin_db::DbError> r) {
  return from_store(std::move(r));
}

// Lines in day order, as a backup sets them out, reach the unique indexes at a few places only:
// a write of them with the plain indexes aside needs no more cache than this.
constexpr int kInOrderWriteKiB = 4 * 1024;

Result<fin_db::ledger::Imported> import_lines(fin_db::Db& db,
                                              std::span<const fin_db::ledger::NewTxn> rows) {
  const bool in_order = std::is_sorted(rows.begin(), rows.end(),
                                       [](const auto& a, const auto& b) { return a.day < b.day; });
  if (!in_order) return store(fin_db::imports::import_batch(db, rows));
  fin_db::ledger::Imported imported;
  MARLOW_TRY(store(fin_db::with_aside_write_cache(
      db, kInOrderWriteKiB, [&]() -> tl::expected<void, fin_db::DbError> {
        MARLOW_ASSIGN_OR_RETURN(imported, fin_db::imports::import_batch(db, rows));
        return {};
      })));
  return imported;
}

// The name of each account to its id: the backup's accounts matched by exact name among the
// open ones, or created with their fields.
Result<std::map<std::string, std::int64_t, std::less<>>> restore_accounts(
    fin_db::Db& db, const std::vector<AccountIn>& accounts) {
  std::map<std::string, std::int64_t, std::less<>> ids;
  for (const AccountIn& a : accounts) {
    MARLOW_ASSIGN_OR_RETURN(auto open, store(fin_db::listing::account_names(db)));
    std::optional<std::int64_t> id;
    for (const auto& [account_id, name] : open) {
      if (name == a.name) {
        id = account_id;
        break;
      }
    }
    if (!id) {
      MARLOW_ASSIGN_OR_RETURN(
          auto added,
          store(fin_db::accounts::add_account(
              db, a.name, a.kind,
              a.institution ? std::optional<std::string_view>(*a.institution) : std::nullopt,
              std::nullopt)));
      const fin_db::ledger::AccountId account = added;
      id = account.value;
      Result<void> step;
      if (a.opening) step = store(fin_db::accounts::set_opening(db, account, *a.opening));
      if (step && a.side) step = store(fin_db::sides::set_account_side(db, account, *a.side));
      if (step && a.owner) step = store(fin_db::owners::set_account_owner(db, account, *a.owner));
      if (step && a.amounts_reversed)
        step = store(fin_db::accounts::set_amounts_reversed(db, account, *a.amounts_reversed));
      if (!step) return tl::unexpected(step.error());
    }
    ids[a.name] = *id;
  }
  return ids;
}

// Fills in the extras each restored line lacks on the stored line standing for it (inserted now,
// or the duplicate held before); the stored line of each place in the file's list in `wanted`.
Result<std::map<std::uint64_t, std::int64_t>> restore_txn_extras(
    fin_db::Db& db, std::span<const fin_db::ledger::NewTxn> rows, const LinesIn& lines,
    const std::set<std::uint64_t>& wanted) {
  MARLOW_ASSIGN_OR_RETURN(auto notes, store(fin_db::lines::txn_extras(db)));
  MARLOW_ASSIGN_OR_RETURN(auto splits, store(fin_db::splits::all_splits(db)));
  MARLOW_ASSIGN_OR_RETURN(auto sides, store(fin_db::sides::txn_sides(db)));
  MARLOW_ASSIGN_OR_RETURN(auto owners, store(fin_db::owners::txn_owners(db)));
  MARLOW_ASSIGN_OR_RETURN(auto merchants, store(fin_db::lines::txn_merchants(db)));

  // Keyed by the rows' own texts, which outlive the map.
  std::map<std::tuple<std::int64_t, Day, std::int64_t, std::string_view, std::string_view>,
           std::uint64_t>
      seen;
  std::map<std::uint64_t, std::int64_t> line_at;
  auto next = lines.extras.begin();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const std::uint64_t occurrence =
        seen[{row.account_id.value, row.day, row.cents, std::string_view(row.payee),
              std::string_view(row.memo)}]++;
    const Extras* extras = nullptr;
    if (next != lines.extras.end() && next->first == i) extras = &(next++)->second;
    const bool receipt = wanted.contains(lines.position[i]);
    if (extras == nullptr && !receipt) continue;
    MARLOW_ASSIGN_OR_RETURN(auto found, store(fin_db::imports::imported_id(db, row, occurrence)));
    if (!found) continue;
    const std::int64_t id = *found;
    if (receipt) line_at.emplace(lines.position[i], id);
    if (extras == nullptr) continue;
    const Extras& l = *extras;
    Result<void> step;
    if (l.merchant && !merchants.contains(id))
      step = store(fin_db::flags::set_txn_merchant(db, id, *l.merchant));
    if (step && l.hidden) step = store(fin_db::flags::set_txn_hidden(db, id, true));
    if (step && (!l.note.empty() || !l.tags.empty()) && !notes.contains(id))
      step = store(fin_db::flags::set_txn_note_tags(db, id, l.note, l.tags));
    if (step && l.parts.size() >= 2 && !splits.contains(id)) {
      __int128 sum = 0;
      bool named = true;
      for (const auto& part : l.parts) {
        sum += part.cents.cents();
        named = named && !fin_core::text::trim(part.category).empty();
      }
      if (sum == row.cents && named) {
        step = store(fin_db::splits::set_sided_splits(db, id, l.parts));
        const bool owned = std::any_of(l.part_owners.begin(), l.part_owners.end(),
                                       [](const auto& o) { return o.has_value(); });
        if (step && owned) step = store(fin_db::splits::set_split_owners(db, id, l.part_owners));
      }
    }
    if (step && l.owner && !owners.contains(id))
      step = store(fin_db::owners::set_txn_owner(db, id, *l.owner));
    if (step && l.side && !sides.contains(id)) {
      step = l.side_by
                 ? store(fin_db::sides::set_txn_side_by(db, id, std::pair{*l.side, *l.side_by}))
                 : store(fin_db::sides::set_txn_side(db, id, *l.side));
    }
    if (!step) return tl::unexpected(step.error());
  }
  return line_at;
}

Result<std::uint64_t> restore_documents(fin_db::Db& db, const std::vector<DocIn>& documents,
                                        const std::map<std::uint64_t, std::int64_t>& line_at) {
  MARLOW_ASSIGN_OR_RETURN(auto links, store(fin_db::documents::receipt_links(db)));
  std::set<std::int64_t> linked;
  for (const auto& link : links) linked.insert(link.document_id);
  std::uint64_t added = 0;
  for (const DocIn& d : documents) {
    const auto size = static_cast<std::int64_t>(d.content.size());
    MARLOW_ASSIGN_OR_RETURN(auto found,
                            store(fin_db::documents::find_document(db, d.name, d.content, size)));
    std::int64_t id = 0;
    if (found) {
      id = *found;
    } else {
      MARLOW_ASSIGN_OR_RETURN(
          auto row, store(fin_db::documents::add_document(db, d.name, d.kind, d.year, d.added, size,
                                                          d.fields, d.body, d.content)));
      id = row.id;
      ++added;
    }
    if (!d.receipt_for) continue;
    const auto line = line_at.find(*d.receipt_for);
    if (line == line_at.end() || linked.contains(id)) continue;
    MARLOW_TRY(store(fin_db::documents::link_receipt(db, id, line->second)));
    linked.insert(id);
  }
  return added;
}

Result<void> write_contents(App& app, Contents& c, RestoreReport& report) {
  fin_db::Db& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(auto ids, restore_accounts(db, c.accounts));
  LinesIn& lines = c.lines;
  std::vector<std::int64_t> account_of;  // by the number of the name
  for (const std::string& name : lines.names) {
    auto id = ids.find(name);
    if (id == ids.end()) {
      // Named by a line only; a closed account of that name is found again.
      MARLOW_ASSIGN_OR_RETURN(auto account,
                              store(fin_db::accounts::find_or_add_account(db, name, "checking")));
      id = ids.emplace(name, account.value).first;
    }
    account_of.push_back(id->second);
  }
  report.accounts = ids.size();
  std::vector<fin_db::ledger::NewTxn>& rows = lines.rows;
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i].account_id = fin_db::ledger::AccountId{account_of[lines.account[i]]};
  MARLOW_ASSIGN_OR_RETURN(auto imported, import_lines(db, rows));
  report.added = imported.added;
  report.skipped_duplicates = imported.skipped;
  std::set<std::uint64_t> receipts;
  for (const DocIn& d : c.documents)
    if (d.receipt_for) receipts.insert(*d.receipt_for);
  MARLOW_ASSIGN_OR_RETURN(auto line_at, restore_txn_extras(db, rows, lines, receipts));
  // The passes below read the books themselves. What the write let go is mostly small blocks
  // the allocator keeps scattered; handed back to the system now, the pass over every line of
  // the books that follows does not come on top of them.
  lines = LinesIn();
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  MARLOW_TRY(marking::mark_refunds(app));
  for (const auto& [key, value] : c.settings) {
    MARLOW_ASSIGN_OR_RETURN(auto held, store(db.get_setting(key)));
    if (held) continue;
    MARLOW_TRY(store(db.set_setting(key, value)));
    report.settings_restored.push_back(key);
  }
  MARLOW_ASSIGN_OR_RETURN(auto documents, restore_documents(db, c.documents, line_at));
  report.documents_restored = documents;
  return smart_rules::mark_rules_seen(app);
}

}  // namespace

Result<RestoreReport> restore_backup(App& app, std::string_view text) {
  // First the small members and the settings, then (once the people are matched) the lists.
  Cuts cuts;
  std::optional<Json> name, version_value;
  SettingsIn settings;
  std::size_t entries = 0;
  bool object = false;
  const bool read = each_member(text, object, [&](BoundedReader& in, std::string_view member) {
    if (member == "app" || member == "backupVersion") {
      auto value = in.value(kTextBounds);
      if (!value) return false;
      (member == "app" ? name : version_value) = std::move(*value);
      return true;
    }
    if (member == "settings") return read_settings(in, settings, cuts);
    if (member == "transactions") return count_entries(in, entries);
    return static_cast<bool>(in.skip());
  });
  if (!read) return fail("That file isn't a Marlow backup (it isn't valid JSON).");
  if (!object || !name || !name->is_string() || name->get<std::string>() != "Marlow")
    return fail("That file isn't a Marlow backup.");
  const auto version = version_value ? as_i64(*version_value) : std::optional<std::int64_t>();
  if (!version) return fail("That file isn't a Marlow backup (no version).");
  if (*version != 1) {
    return fail(fmt::format(
        "This backup is version {}; this copy of Marlow reads version 1. Update Marlow and try "
        "again.",
        *version));
  }
  MARLOW_ASSIGN_OR_RETURN(auto people,
                          people_map(app, settings.household ? &*settings.household : nullptr));
  // No line of the books is shorter than {"day":"2026-01-01","amountCents":0}.
  const std::size_t room = std::min(entries, text.size() / 32);
  MARLOW_ASSIGN_OR_RETURN(auto contents, read_contents(app, text, settings, people, room, cuts));

  RestoreReport report;
  report.skipped_closed = contents.skipped_closed;
  report.unmatched_people = people.unmatched();
  std::optional<AppError> failure;
  auto written = app.db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    if (auto done = write_contents(app, contents, report); !done) {
      failure = done.error();
      return tl::unexpected(fin_db::DbError::invalid(done.error().text()));
    }
    return {};
  });
  if (!written) return tl::unexpected(failure ? *failure : store_error(written.error()));
  report.shortened = cuts.sentences(report.settings_restored);
  // What the application keeps in memory follows the books only once they are committed.
  app.load_saved_rules();
  app.apply_category_aliases();
  household::refresh_ai_names(app);
  ai_chain::refresh_interpreter(app);
  return report;
}

}  // namespace fin_app::backup
