// chat.cpp: the what-if changes: applying, wording, and their JSON form.
#include "fin_app/ask/chat.hpp"
#include "overloaded.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <type_traits>
#include <variant>
#include "fin_app/household/household.hpp"

namespace fin_app::chat {

namespace {

using fin_core::json::Json;
using fin_core::json::OrderedJson;

// The order must match the alternatives of Change::Kind. kind_name indexes this array with the
// variant's index, and change_from_json turns a position here back into that index, so a swapped
// pair would read and write the wrong kind.
constexpr std::array<std::string_view, 11> kKinds = {
    "setPick",     "retireAt",   "spending",     "moveTo",          "oneTime", "raise",
    "plannedCost", "setBalance", "spendingRule", "withdrawalOrder", "income"};

bool one_of(std::string_view text, std::initializer_list<std::string_view> allowed) {
  for (std::string_view a : allowed)
    if (text == a) return true;
  return false;
}

// Kind and years stay at the row's defaults, and callers set the ones they need before adding the
// stream.
household::StreamRow new_stream(std::string label, std::uint64_t person, std::int64_t cents) {
  household::StreamRow s;
  s.label = std::move(label);
  s.person = person;
  s.annualCents = cents;
  return s;
}

// value × (10,000 + bp) ÷ 10,000, truncated toward zero; none when it leaves 64 bits.
std::optional<std::int64_t> raised(std::int64_t value, std::int32_t bp) {
  // The product is formed in 128 bits and checked before narrowing. For example, 1,999 cents
  // raised by 250 bp is 1,999 × 10,250 ÷ 10,000 = 2,048.975, which gives 2,048.
  const __int128 scaled =
      static_cast<__int128>(value) * (10'000 + static_cast<__int128>(bp)) / 10'000;
  if (scaled > std::numeric_limits<std::int64_t>::max() ||
      scaled < std::numeric_limits<std::int64_t>::min())
    return std::nullopt;
  return static_cast<std::int64_t>(scaled);
}

// Tells a one-time amount from continuing income. Both years must be set and equal, which is how
// the OneTime change builds its stream.
bool one_year(const household::StreamRow& s) {
  return s.startYear && s.endYear && *s.startYear == *s.endYear;
}

Result<void> apply_raise(Household& h, const Raise& r) {
  // Indexes start at 0, so an index equal to the number of people is already out of range.
  if (r.person >= h.people.size()) return fail("No such person.");
  struct Scaled {
    std::size_t index;
    std::int64_t annual;
    std::int64_t contribution;
  };
  // New values are collected first and written only after every stream has passed, so a raise that
  // fails on the third stream has not changed the first two.
  std::vector<Scaled> scaled;
  for (std::size_t i = 0; i < h.streams.size(); ++i) {
    const auto& s = h.streams[i];
    // One-time amounts are not pay that continues, so a raise leaves them as they are.
    if (s.person != r.person || one_year(s)) continue;
    const auto annual = raised(s.annualCents, r.bp);
    // The contribution grows by the same rate as the income, which keeps their ratio apart from
    // rounding.
    const auto contribution = raised(s.contributionCents, r.bp);
    if (!annual || !contribution) return fail("That raise is too large.");
    scaled.push_back({i, *annual, *contribution});
  }
  // Nothing can fail from here on. A person with no matching streams gets a successful raise that
  // changes nothing.
  for (const Scaled& s : scaled) {
    h.streams[s.index].annualCents = s.annual;
    h.streams[s.index].contributionCents = s.contribution;
  }
  return {};
}

std::string person_name(const Household& h, std::uint64_t person) {
  return person < h.people.size() ? h.people[person].name : "Someone";
}

std::string pick_name(std::string_view key) {
  if (key == "real_return") return "investment return";
  if (key == "return_volatility") return "market ups and downs";
  if (key == "horizon_age") return "plan until";
  if (key == "ss_claim_age") return "Social Security claim age";
  if (key == "spending_change") return "retirement spending";
  // A key without wording of its own is shown as it is, so a new key still gives a readable
  // sentence.
  return std::string(key);
}

// The four names handled here are the ones Change::apply accepts. A rule added there needs words
// here too, or its raw name is shown.
std::string rule_words(std::string_view rule) {
  if (rule == "fixed") return "the same spending every year";
  if (rule == "guardrails") return "guardrails spending";
  if (rule == "percent") return "spending 4% of the portfolio";
  if (rule == "vpw") return "variable spending that spends down evenly";
  return std::string(rule);
}

// As with the spending rules, these names must stay in step with the list in Change::apply.
std::string order_words(std::string_view order) {
  if (order == "standard") return "cash, taxable, traditional, then Roth";
  if (order == "traditional_first") return "cash, traditional, taxable, then Roth";
  if (order == "roth_first") return "cash, Roth, taxable, then traditional";
  if (order == "blended") return "all accounts in proportion";
  return std::string(order);
}

// bp ÷ 100 in the shortest fixed form that reads back the same: 300 gives "3", 5 "0.05".
std::string percent(std::int32_t bp) {
  // The longest result, "-21474836.48" for the lowest 32-bit value, is far below 64 characters, so
  // the conversion cannot run out of room and its error code is not read.
  std::array<char, 64> buf{};
  const auto r =
      std::to_chars(buf.data(), buf.data() + buf.size(), bp / 100.0, std::chars_format::fixed);
  return std::string(buf.data(), r.ptr);
}

// ---- JSON fields ----

// Each kind's fields with their JSON names, in their written order: the one list that reading
// and writing share.
template <class C, class F>
void each_field(C& c, F&& f) {
  using T = std::remove_const_t<C>;
  if constexpr (std::is_same_v<T, SetPick>) {
    f("key", c.key);
    f("label", c.label);
  } else if constexpr (std::is_same_v<T, RetireAt>) {
    f("person", c.person);
    f("age", c.age);
  } else if constexpr (std::is_same_v<T, Spending>) {
    f("cents", c.cents);
  } else if constexpr (std::is_same_v<T, MoveTo>) {
    f("state", c.state);
  } else if constexpr (std::is_same_v<T, OneTime>) {
    f("label", c.label);
    f("person", c.person);
    f("cents", c.cents);
    f("year", c.year);
  } else if constexpr (std::is_same_v<T, Raise>) {
    f("person", c.person);
    f("bp", c.bp);
  } else if constexpr (std::is_same_v<T, PlannedCost>) {
    f("label", c.label);
    f("cents", c.cents);
    f("year", c.year);
  } else if constexpr (std::is_same_v<T, SetBalance>) {
    f("account", c.account);
    f("cents", c.cents);
  } else if constexpr (std::is_same_v<T, SpendingRule>) {
    f("rule", c.rule);
  } else if constexpr (std::is_same_v<T, WithdrawalOrder>) {
    f("order", c.order);
  } else {
    // Stops the build when a kind has no branch above, instead of treating it as an Income.
    static_assert(std::is_same_v<T, Income>);
    f("label", c.label);
    f("person", c.person);
    f("cents", c.cents);
    f("incomeKind", c.income_kind);
    f("startYear", c.start_year);
  }
}

// ---- Reading ----

using Read = tl::expected<void, std::string>;

// Typed access to the fields of one JSON object, with error texts that name the field. It keeps a
// reference, so the object must outlive it. Fields that nobody asks for are ignored.
class Fields {
 public:
  explicit Fields(const Json& object) : object_(object) {}

  Read text(std::string_view name, std::string& out) const {
    const Json* v = find(name);
    if (!v) return tl::unexpected(fin_core::json::missing_field(name));
    if (!v->is_string()) return wrong(name, *v, "a string");
    out = v->get<std::string>();
    return {};
  }
  template <class Int>
  Read whole(std::string_view name, Int& out) const {
    const Json* v = find(name);
    if (!v) return tl::unexpected(fin_core::json::missing_field(name));
    return whole_value(name, *v, out);
  }
  // These overloads let each_field's callback call one name for every slot type. The plain
  // functions win over the template for strings and optional years, and the remaining slots are
  // read as whole numbers.
  Read read(std::string_view name, std::string& out) const { return text(name, out); }
  Read read(std::string_view name, std::optional<std::int32_t>& out) const {
    return optional_year(name, out);
  }
  template <class Int>
  Read read(std::string_view name, Int& out) const {
    return whole(name, out);
  }

  Read optional_year(std::string_view name, std::optional<std::int32_t>& out) const {
    const Json* v = find(name);
    // A missing field and an explicit null both mean "no year". A value of the wrong type is still
    // an error.
    if (!v || v->is_null()) {
      out.reset();
      return {};
    }
    // Read into a local first, so `out` keeps its old value when the number is rejected.
    std::int32_t year = 0;
    if (auto r = whole_value(name, *v, year); !r) return r;
    out = year;
    return {};
  }

 private:
  // Null means the field is absent. A field present with a JSON null gives a pointer to that null
  // value, so the caller can tell the two apart.
  const Json* find(std::string_view name) const {
    const auto it = object_.find(std::string(name));
    return it == object_.end() ? nullptr : &*it;
  }
  static Read wrong(std::string_view name, const Json& v, std::string_view expected) {
    return tl::unexpected("field `" + std::string(name) +
                          "`: " + fin_core::json::invalid_type(v, expected));
  }
  template <class Int>
  static Read whole_value(std::string_view name, const Json& v, Int& out) {
    constexpr std::string_view what =
        std::is_signed_v<Int> ? "a signed integer" : "an unsigned integer";
    // Fractions are refused even when their value is whole: 65.0 is a floating-point number in
    // JSON terms and gives a type error.
    if (!v.is_number_integer()) return wrong(name, v, what);
    // Numbers are held as either unsigned or signed 64-bit values, so each form gets its own range
    // check. For a 32-bit field, 5000000000 is refused here instead of being cut down by the cast.
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
        return tl::unexpected("field `" + std::string(name) + "`: " + std::to_string(u) +
                              " is out of range");
      out = static_cast<Int>(u);
      return {};
    }
    const auto s = v.get<std::int64_t>();
    // For an unsigned field the lower limit is 0, so -1 is out of range. The upper limit is
    // compared as unsigned, and only once s is known not to be negative, because a negative value
    // would turn into a huge one.
    if (s < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
        (s >= 0 && static_cast<std::uint64_t>(s) >
                       static_cast<std::uint64_t>(std::numeric_limits<Int>::max())))
      return tl::unexpected("field `" + std::string(name) + "`: " + std::to_string(s) +
                            " is out of range");
    out = static_cast<Int>(s);
    return {};
  }
  const Json& object_;
};

// The kind at `index` of the variant, its fields read in their order; the first field's
// failure.
template <std::size_t I = 0>
tl::expected<Change::Kind, std::string> read_kind(std::size_t index, const Fields& f) {
  // The variant type must be known at compile time, so the runtime index is matched by stepping
  // through the alternatives. The last one has no further step and takes whatever index is left,
  // so callers must pass a valid index.
  if constexpr (I + 1 < std::variant_size_v<Change::Kind>) {
    if (index != I) return read_kind<I + 1>(index, f);
  }
  // The fields may hold no set value yet. On success each one listed in each_field has been
  // assigned, and on failure the object is dropped.
  std::variant_alternative_t<I, Change::Kind> c;
  Read read;
  each_field(c, [&](std::string_view name, auto& slot) {
    // each_field still visits the later fields after a failure, but they are not read, so the
    // first error is the one reported.
    if (read) read = f.read(name, slot);
  });
  if (!read) return tl::unexpected(read.error());
  return Change::Kind(std::in_place_index<I>, std::move(c));
}

}  // namespace

std::string_view Change::kind_name() const {
  // Valid only while kKinds follows the variant's order.
  return kKinds[kind.index()];
}

Result<void> Change::apply(Household& h) const {
  // Changes `h` in place. Each branch that can fail does so before its first write, so a refused
  // change leaves `h` as it was.
  return std::visit(
      Overloaded{
          [&](const SetPick& c) -> Result<void> {
            // A second pick for the same key replaces the first.
            h.picks[c.key] = c.label;
            return {};
          },
          [&](const RetireAt& c) -> Result<void> {
            if (c.person >= h.people.size()) return fail("No such person.");
            h.people[c.person].retireAge = c.age;
            return {};
          },
          [&](const Spending& c) -> Result<void> {
            h.spendingCents = c.cents;
            return {};
          },
          [&](const MoveTo& c) -> Result<void> {
            h.state = c.state;
            return {};
          },
          [&](const OneTime& c) -> Result<void> {
            auto s = new_stream(c.label, c.person, c.cents);
            // Equal start and end years limit the amount to one year and also mark it for
            // one_year, so a later raise skips it.
            s.startYear = c.year;
            s.endYear = c.year;
            h.streams.push_back(std::move(s));
            return {};
          },
          [&](const Raise& c) { return apply_raise(h, c); },
          [&](const PlannedCost& c) -> Result<void> {
            household::EventRow e;
            // The sign carries the direction: positive cents go out and negative cents come in, as
            // describe words it.
            e.label = c.label;
            e.cents = c.cents;
            e.year = c.year;
            h.events.push_back(std::move(e));
            return {};
          },
          [&](const SetBalance& c) -> Result<void> {
            // Picks the balance to overwrite by its account name. An unknown name leaves a null
            // pointer, which is refused before any write.
            std::int64_t* target = c.account == "cash"          ? &h.cashCents
                                   : c.account == "taxable"     ? &h.taxableCents
                                   : c.account == "traditional" ? &h.traditionalCents
                                   : c.account == "roth"        ? &h.rothCents
                                                                : nullptr;
            if (!target) return fail("Choose cash, taxable, traditional or roth.");
            *target = c.cents;
            return {};
          },
          [&](const SpendingRule& c) -> Result<void> {
            if (!one_of(c.rule, {"fixed", "guardrails", "percent", "vpw"}))
              return fail("Choose a spending rule from the list.");
            h.spendingRule = c.rule;
            return {};
          },
          [&](const WithdrawalOrder& c) -> Result<void> {
            if (!one_of(c.order, {"standard", "traditional_first", "roth_first", "blended"}))
              return fail("Choose a withdrawal order from the list.");
            h.withdrawalOrder = c.order;
            return {};
          },
          [&](const Income& c) -> Result<void> {
            if (c.person >= h.people.size()) return fail("No such person.");
            if (!one_of(c.income_kind, {"pension", "public_pension", "military_pension", "other"}))
              return fail("Choose an income type from the list.");
            auto s = new_stream(c.label, c.person, c.cents);
            s.kind = c.income_kind;
            // The start year may be empty. The end year is not set here.
            s.startYear = c.start_year;
            h.streams.push_back(std::move(s));
            return {};
          },
      },
      kind);
}

std::string Change::describe(const Household& h) const {
  // `h` serves only to look up names. Nothing is checked, so a change that apply would refuse
  // still gets a sentence.
  return std::visit(
      Overloaded{
          [&](const SetPick& c) { return "Assume " + pick_name(c.key) + ": " + c.label; },
          [&](const RetireAt& c) {
            const std::string who = person_name(h, c.person);
            // The name "You" takes the plural verb: "You retire at 62", but "Sam retires at 62".
            return who + (who == "You" ? " retire at " : " retires at ") + std::to_string(c.age);
          },
          [&](const Spending& c) { return "Spend $" + group(c.cents) + " a year"; },
          [&](const MoveTo& c) { return "Live in " + c.state; },
          [&](const OneTime& c) {
            return c.label + " of $" + group(c.cents) + " in " + std::to_string(c.year);
          },
          [&](const Raise& c) {
            const std::string who = person_name(h, c.person);
            return who + (who == "You" ? " get a " : " gets a ") + percent(c.bp) + "% raise";
          },
          [&](const PlannedCost& c) {
            if (c.cents >= 0)
              return c.label + ": $" + group(c.cents) + " goes out in " + std::to_string(c.year);
            // The dollars without their sign; the lowest value has no positive twin.
            const std::int64_t dollars = -(c.cents / 100);
            // group expects cents, hence the multiplication back. For -12,345 cents, the division
            // gives -123, the sign flip 123, and group(12,300) prints "123".
            return c.label + ": $" + group(dollars * 100) + " comes in during " +
                   std::to_string(c.year);
          },
          [&](const SetBalance& c) { return "Have $" + group(c.cents) + " in " + c.account; },
          [&](const SpendingRule& c) { return "Use " + rule_words(c.rule); },
          [&](const WithdrawalOrder& c) {
            return "Draw accounts in this order: " + order_words(c.order);
          },
          [&](const Income& c) {
            std::string out =
                person_name(h, c.person) + ": " + c.label + " of $" + group(c.cents) + " a year";
            if (c.start_year) out += " from " + std::to_string(*c.start_year);
            return out;
          },
      },
      kind);
}

std::string group(std::int64_t cents) {
  // Cents are dropped, not rounded: 1,999 cents shows as "19". Between -99 and -1 cents the result
  // is "0" without a minus sign, because the sign is taken from the whole dollars.
  const std::int64_t dollars = cents / 100;
  // Magnitude as unsigned so the lowest value keeps its digits.
  std::uint64_t magnitude = dollars < 0 ? static_cast<std::uint64_t>(-(dollars + 1)) + 1
                                        : static_cast<std::uint64_t>(dollars);
  const std::string digits = std::to_string(magnitude);
  std::string out = dollars < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, counting it, are a multiple of three. In
    // "1234567" that holds at i = 1 with six left and at i = 4 with three left, giving
    // "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// ---- JSON ----

OrderedJson to_json(const Change& change) {
  // Writes the form that change_from_json reads. Both sides take names from kKinds and each_field,
  // so a field renamed there changes in both directions at once.
  OrderedJson out;
  out["kind"] = change.kind_name();
  std::visit(
      [&](const auto& c) {
        each_field(c, [&](std::string_view name, const auto& value) {
          // An empty year is written as null, not left out, so the object has the same fields each
          // time. Reading turns the null back into an empty year.
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<std::int32_t>>)
            out[std::string(name)] = value ? OrderedJson(*value) : OrderedJson();
          else
            out[std::string(name)] = value;
        });
      },
      change.kind);
  return out;
}

OrderedJson to_json(const std::vector<Change>& changes) {
  // Made an array up front so that an empty list is written as [] and not as null.
  OrderedJson out = OrderedJson::array();
  for (const Change& c : changes) out.push_back(to_json(c));
  return out;
}

tl::expected<Change, std::string> change_from_json(const Json& value) {
  if (!value.is_object())
    return tl::unexpected(fin_core::json::invalid_type(value, "a change object"));
  const auto kind = value.find("kind");
  if (kind == value.end()) return tl::unexpected(fin_core::json::missing_field("kind"));
  if (!kind->is_string())
    return tl::unexpected("field `kind`: " + fin_core::json::invalid_type(*kind, "a string"));
  const std::string name = kind->get<std::string>();
  const auto known = std::find(kKinds.begin(), kKinds.end(), name);
  if (known == kKinds.end()) {
    // The message lists the accepted kinds from kKinds, so it stays right when one is added.
    std::string list;
    for (std::string_view k : kKinds) list += (list.empty() ? "`" : ", `") + std::string(k) + "`";
    return tl::unexpected("unknown variant `" + name + "`, expected one of " + list);
  }
  // The position in kKinds is the variant index that read_kind looks for.
  MARLOW_ASSIGN_OR_RETURN(
      auto read, read_kind(static_cast<std::size_t>(known - kKinds.begin()), Fields(value)));
  return Change{std::move(read)};
}

tl::expected<std::vector<Change>, std::string> changes_from_json(const Json& value) {
  if (!value.is_array()) return tl::unexpected(fin_core::json::invalid_type(value, "a sequence"));
  // The vector argument selects the overload below, so this does not call itself again.
  return changes_from_json(value.get<std::vector<Json>>());
}

tl::expected<std::vector<Change>, std::string> changes_from_json(const std::vector<Json>& values) {
  std::vector<Change> out;
  out.reserve(values.size());
  for (const Json& v : values) {
    // The first bad change rejects the whole list, and its error text is returned without saying
    // which entry it was.
    MARLOW_ASSIGN_OR_RETURN(auto c, change_from_json(v));
    out.push_back(std::move(c));
  }
  return out;
}

Result<Household> applied(const Household& household, const std::vector<Change>& changes) {
  // Works on a copy, so the caller's household is untouched whether or not a change fails. Changes
  // run in list order and each sees the ones before it: a raise after a new income scales that
  // income, while a raise before it does not.
  Household copy = household.clone();
  for (const Change& c : changes) MARLOW_TRY(c.apply(copy));
  return copy;
}

}  // namespace fin_app::chat
