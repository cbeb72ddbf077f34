// smart_rules_json.cpp: the one JSON form of smart rules, written compact in field
// order with keys that hold nothing left out, read strictly with defaults.
#include <limits>

#include "fin_ledger/smart_rules.hpp"
#include "json_read.hpp"

namespace fin_ledger::smart_rules {

namespace {

using fin_core::json::Json;
using fin_core::json::OrderedJson;
using fin_core::json::Record;

// In TextMatch's order.
constexpr std::string_view kHowNames[] = {"contains", "exact", "startsWith"};

// An empty list writes no key, and list_field reads a missing key back as an empty list, so the
// two must change together.
template <class T>
void put_list(OrderedJson& out, const char* key, const std::vector<T>& items) {
  if (!items.empty()) out[key] = items;
}

// The test is for presence, not for content: an optional that holds "" is still written as "", and
// only an empty optional leaves the key out.
void put_opt(OrderedJson& out, const char* key, const std::optional<std::string>& value) {
  if (value) out[key] = *value;
}

OrderedJson share_json(const Share& s) {
  OrderedJson out = OrderedJson::object();
  out["category"] = s.category;
  out["basisPoints"] = s.basis_points;
  put_opt(out, "side", s.side);
  return out;
}

// Bounds are tested for presence too, so a minCents of 0 is written and stays distinct from no
// lower bound. A rule without conditions gives {}.
OrderedJson conditions_json(const Conditions& c) {
  OrderedJson out = OrderedJson::object();
  if (c.merchant) {
    OrderedJson m = OrderedJson::object();
    // The enum value is the index into kHowNames, and read_merchant casts the index back. A new
    // TextMatch value needs its name at the same position, or this reads past the array.
    m["how"] = std::string(kHowNames[static_cast<std::size_t>(c.merchant->how)]);
    m["text"] = c.merchant->text;
    out["merchant"] = std::move(m);
  }
  if (c.direction) out["direction"] = std::string(rules::direction_text(*c.direction));
  if (c.min_cents) out["minCents"] = *c.min_cents;
  if (c.max_cents) out["maxCents"] = *c.max_cents;
  put_list(out, "accounts", c.accounts);
  put_list(out, "owners", c.owners);
  put_list(out, "categories", c.categories);
  return out;
}

OrderedJson actions_json(const Actions& a) {
  OrderedJson out = OrderedJson::object();
  put_opt(out, "category", a.category);
  put_opt(out, "rename", a.rename);
  put_list(out, "addTags", a.add_tags);
  // Only true is written; read_actions turns a missing key into false.
  if (a.hide) out["hide"] = true;
  put_opt(out, "side", a.side);
  if (!a.split.empty()) {
    OrderedJson parts = OrderedJson::array();
    for (const Share& s : a.split) parts.push_back(share_json(s));
    out["split"] = std::move(parts);
  }
  return out;
}

// Reading. Every helper answers the reader's message on failure.
using Fail = tl::unexpected<std::string>;

// The value of an optional nested key: none when absent or null.
const Json* nested(const Record& r, std::string_view name) {
  const Json* v = r.get(name);
  // The pointer is tested before is_null, because an absent key has no value to ask. Callers then
  // treat null like a missing key.
  return v == nullptr || v->is_null() ? nullptr : v;
}

// The unsigned test has to come first, since is_number_integer is also true for unsigned numbers
// and get would then wrap a large one to a negative. A number with a fraction part, even 5.0, is
// stored as floating point and gives none.
std::optional<std::int64_t> pick_i64(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // 9223372036854775807 passes and 9223372036854775808 is refused, so the cast below can't
    // change the value.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

// No conversion takes place: the number 5 is refused, not read as "5".
std::optional<std::string> pick_str(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

// A list of plain values; absent or null gives an empty list.
template <class T>
tl::expected<std::vector<T>, std::string> list_field(const Record& r, std::string_view name,
                                                     std::string_view what,
                                                     std::optional<T> (*pick)(const Json&)) {
  std::vector<T> out;
  const Json* v = nested(r, name);
  if (v == nullptr) return out;
  // A value that is no array and an item of the wrong type give the same message, which names the
  // field but not the position of the item.
  const auto bad = [&] { return Fail(json_read::invalid_field(name, what)); };
  if (!v->is_array()) return bad();
  for (const Json& item : *v) {
    std::optional<T> got = pick(item);
    // One refused item fails the whole field. Null is accepted for the list itself but not inside
    // it: [1, null] fails in pick_i64.
    if (!got) return bad();
    out.push_back(std::move(*got));
  }
  return out;
}

// Gathers the fields of one record; the first failed read gives the record's message.
class Fields {
 public:
  // T and U differ so that a plain result can fill an optional target, as with c.merchant. The
  // argument is evaluated before the call, so later fields are still read after an error and only
  // their results are dropped. The order of the take calls therefore decides which message is
  // reported.
  template <class T, class U>
  void take(T& target, tl::expected<U, std::string> got) {
    if (error_) return;
    if (got)
      target = std::move(*got);
    else
      error_ = std::move(got.error());
  }
  // For errors found without an expected at hand, such as a split that is no array. An earlier
  // message is kept here too.
  void fail(std::string message) {
    if (!error_) error_ = std::move(message);
  }

  // Call this once and last: it moves the message out. After an error the half-filled value is
  // dropped, so the readers may go on filling it without checking.
  template <class T>
  tl::expected<T, std::string> result(T value) {
    if (error_) return Fail(std::move(*error_));
    return value;
  }

 private:
  std::optional<std::string> error_;
};

tl::expected<MerchantCondition, std::string> read_merchant(const Json& v) {
  const auto r = fin_core::json::Record::from(v, {"how", "text"}, "struct MerchantCondition");
  if (!r) return Fail(r.error());
  Fields f;
  MerchantCondition m;
  // Stays empty when the name can't be read, so the cast below runs only on an index that was
  // found. For "startsWith" the index is 2.
  std::optional<std::size_t> how;
  f.take(how, json_read::variant_field(*r, "how", kHowNames));
  if (how) m.how = static_cast<TextMatch>(*how);
  f.take(m.text, r->str("text"));
  return f.result(std::move(m));
}

tl::expected<Conditions, std::string> read_conditions(const Json& v) {
  const auto r = fin_core::json::Record::from(
      v, {"merchant", "direction", "minCents", "maxCents", "accounts", "owners", "categories"},
      "struct Conditions");
  if (!r) return Fail(r.error());
  Fields f;
  Conditions c;
  // An absent or null merchant leaves c.merchant empty. A failure inside read_merchant is passed
  // up word for word, without the outer key being added.
  if (const Json* m = nested(*r, "merchant")) f.take(c.merchant, read_merchant(*m));
  f.take(c.direction, json_read::direction_field(*r, "direction"));
  f.take(c.min_cents, r->opt_i64("minCents"));
  f.take(c.max_cents, r->opt_i64("maxCents"));
  f.take(c.accounts, list_field(*r, "accounts", "a sequence of integers", pick_i64));
  f.take(c.owners, list_field(*r, "owners", "a sequence of strings", pick_str));
  f.take(c.categories, list_field(*r, "categories", "a sequence of strings", pick_str));
  return f.result(std::move(c));
}

// Category and basisPoints go through the plain readers and side through the optional one. This
// mirrors share_json, which always writes the first two and writes side only when it is set.
tl::expected<Share, std::string> read_share(const Json& v) {
  const auto r =
      fin_core::json::Record::from(v, {"category", "basisPoints", "side"}, "struct Share");
  if (!r) return Fail(r.error());
  Fields f;
  Share s;
  f.take(s.category, r->str("category"));
  f.take(s.basis_points, r->i64("basisPoints"));
  f.take(s.side, r->opt_str("side"));
  return f.result(std::move(s));
}

tl::expected<Actions, std::string> read_actions(const Json& v) {
  const auto r = fin_core::json::Record::from(
      v, {"category", "rename", "addTags", "hide", "side", "split"}, "struct Actions");
  if (!r) return Fail(r.error());
  Fields f;
  Actions a;
  f.take(a.category, r->opt_str("category"));
  f.take(a.rename, r->opt_str("rename"));
  f.take(a.add_tags, list_field(*r, "addTags", "a sequence of strings", pick_str));
  // Read into an optional first, so that a missing key can be told from a value and then become
  // false.
  std::optional<bool> hide;
  f.take(hide, r->opt_bool("hide"));
  a.hide = hide.value_or(false);
  f.take(a.side, r->opt_str("side"));
  // An empty array reads the same as a missing key, and actions_json writes neither back.
  if (const Json* split = nested(*r, "split")) {
    if (!split->is_array())
      f.fail(json_read::invalid_field("split", "a sequence of struct Share"));
    else
      for (const Json& part : *split) {
        Share s;
        f.take(s, read_share(part));
        // A share that failed to read is pushed as well, but by then f holds the error and result
        // drops the whole Actions.
        a.split.push_back(std::move(s));
      }
  }
  return f.result(std::move(a));
}

// Only id has no default here: {"id": 7} gives an empty name, an enabled rule, and when and then
// as their types construct them.
tl::expected<SmartRule, std::string> read_rule(const Json& v) {
  const auto r = fin_core::json::Record::from(v, {"id", "name", "enabled", "when", "then"},
                                              "struct SmartRule");
  if (!r) return Fail(r.error());
  Fields f;
  SmartRule rule;
  f.take(rule.id, r->i64("id"));
  std::optional<std::string> name;
  f.take(name, r->opt_str("name"));
  rule.name = name.value_or("");
  std::optional<bool> enabled;
  f.take(enabled, r->opt_bool("enabled"));
  // The default is true, the opposite of hide, so a rule that doesn't mention enabled is on.
  rule.enabled = enabled.value_or(true);
  if (const Json* when = nested(*r, "when")) f.take(rule.when, read_conditions(*when));
  if (const Json* then = nested(*r, "then")) f.take(rule.then, read_actions(*then));
  return f.result(std::move(rule));
}

}  // namespace

// At this level no key is left out: an empty name is written as "", and empty conditions or
// actions as {}. The leaving out happens only inside when and then.
OrderedJson to_json(const SmartRule& rule) {
  OrderedJson out = OrderedJson::object();
  out["id"] = rule.id;
  out["name"] = rule.name;
  out["enabled"] = rule.enabled;
  out["when"] = conditions_json(rule.when);
  out["then"] = actions_json(rule.then);
  return out;
}

tl::expected<SmartRule, LedgerError> rule_from_json(const Json& value) {
  auto rule = read_rule(value);
  // The readers above carry plain strings; this is where their message becomes a LedgerError.
  if (!rule) return tl::unexpected(LedgerError::invalid(std::move(rule.error())));
  return std::move(*rule);
}

std::string write_rules(std::span<const SmartRule> rules) {
  return fin_core::json::write_list(rules, [](const SmartRule& r) { return to_json(r); });
}

tl::expected<std::vector<SmartRule>, LedgerError> read_rules(std::string_view text) {
  return fin_core::json::read_list<SmartRule>(
             text,
             [](const fin_core::json::Json& item) {
               // read_list works with string errors, so the error of a rule is turned to text here
               // and the final message is wrapped as a LedgerError once, below.
               return rule_from_json(item).map_error([](const LedgerError& e) { return e.text(); });
             },
             "a sequence of rules")
      .map_error([](std::string e) { return LedgerError::invalid(std::move(e)); });
}

}  // namespace fin_ledger::smart_rules
