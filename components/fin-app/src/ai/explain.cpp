// A plan result in plain words.
#include "fin_app/ai/explain.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_core/text.hpp"

namespace fin_app::explain {

using fin_core::json::Json;
using fin_core::json::OrderedJson;
using fin_core::json::Record;

namespace {

// Explains a retirement plan result in plain words, using the model's text when it passes the
// checks and a fixed template otherwise. explain_result tries model_text first, which sends the
// facts through prompt and drops a reply that is too short, too long or has a number not found in
// the facts. Both paths turn rates into whole percentages with chance, so they quote the same
// figures. Nothing is kept between calls.
constexpr std::size_t kShortest = 20;
constexpr std::size_t kLongest = 600;
constexpr std::size_t kChangeChars = 80;

tl::expected<Compare, std::string> compare_from_json(const Json& value) {
  MARLOW_ASSIGN_OR_RETURN(
      auto record, Record::from(value, {"beforeRate", "afterRate", "change"}, "struct Compare"));
  MARLOW_ASSIGN_OR_RETURN(auto before, record.f64("beforeRate"));
  MARLOW_ASSIGN_OR_RETURN(auto after, record.f64("afterRate"));
  MARLOW_ASSIGN_OR_RETURN(auto change, record.str("change"));
  return Compare{before, after, std::move(change)};
}

// The change text on one line, at most 80 characters.
std::string change_line(std::string_view change) {
  // Decoded first, so the limit counts characters and can't cut one in half.
  std::u32string chars = fin_core::text::decode(change);
  // A newline would let the change text start a line of its own in the prompt's list of facts.
  std::replace(chars.begin(), chars.end(), U'\n', U' ');
  if (chars.size() > kChangeChars) chars.resize(kChangeChars);
  return fin_core::text::encode(chars);
}

// The tests run from the highest band down, so each needs only its lower bound: 90 is strong, 89
// is reasonable, 49 is weak.
std::string_view verdict(std::int64_t p) {
  if (p >= 90) return "That is a strong result.";
  if (p >= 75) return "That is a reasonable result, with some room to improve.";
  if (p >= 50) return "That is shaky: small changes could matter a lot.";
  return "That is a weak result, and the plan needs changes to be safe.";
}

// Returns nothing for every kind of failure, including the model's own error, so the caller has
// one case to handle: use the template.
std::optional<std::string> model_text(const App& app, const ExplainFacts& facts) {
  const auto& completer = app.completer();
  if (!completer) return std::nullopt;
  const auto reply = completer->complete_task("explain", prompt(facts));
  if (!reply) return std::nullopt;
  // The whole trimmed reply has to be JSON; any words around it make the value discarded.
  const Json value = Json::parse(fin_core::text::trim_view(*reply), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  const auto text = value.find("text");
  if (text == value.end() || !text->is_string()) return std::nullopt;
  std::string said = fin_core::text::trim(text->get<std::string>());
  // Measured in characters after trimming, and both limits are inclusive.
  const std::size_t chars = fin_core::text::char_count(said);
  if (chars < kShortest || chars > kLongest || !numbers_are_grounded(said, facts))
    return std::nullopt;
  return said;
}

}  // namespace

tl::expected<ExplainFacts, std::string> facts_from_json(const Json& value) {
  MARLOW_ASSIGN_OR_RETURN(
      auto record,
      Record::from(value, {"successRate", "depletedYear", "retireAge", "horizonAge", "compare"},
                   "struct ExplainFacts"));
  ExplainFacts facts;
  MARLOW_ASSIGN_OR_RETURN(auto rate, record.f64("successRate"));
  facts.success_rate = rate;
  MARLOW_ASSIGN_OR_RETURN(auto depleted, record.opt_i64("depletedYear"));
  facts.depleted_year = depleted;
  MARLOW_ASSIGN_OR_RETURN(auto retire, record.opt_i64("retireAge"));
  facts.retire_age = retire;
  MARLOW_ASSIGN_OR_RETURN(auto horizon, record.opt_i64("horizonAge"));
  facts.horizon_age = horizon;
  // The comparison is optional and stays unset without the key. When it is present, a fault inside
  // it fails the whole input.
  if (record.has("compare")) {
    MARLOW_ASSIGN_OR_RETURN(auto compare, compare_from_json(*record.get("compare")));
    facts.compare = std::move(compare);
  }
  return facts;
}

OrderedJson to_json(const Explanation& e) {
  OrderedJson out = OrderedJson::object();
  out["text"] = e.text;
  out["source"] = e.source;
  return out;
}

// Gives a whole percentage from 0 to 100: 0.876 becomes 88, 1.3 becomes 100 and -0.2 becomes 0.
std::int64_t chance(double rate) {
  if (!(rate > 0)) return 0;  // NaN counts as nothing
  return std::llround(std::min(rate, 1.0) * 100);
}

// Lists only the facts that are set. The rates are rounded by chance before they go in, so the
// figures the model sees are the ones numbers_are_grounded later allows.
std::string prompt(const ExplainFacts& facts) {
  // A plain literal that doesn't go through fmt::format, so its braces are single.
  std::string out =
      "Explain a retirement plan result to the person in 2 to 4 plain sentences, kind and honest, "
      "no jargon. Use ONLY the facts below and do not use any other number. Reply with ONLY JSON: "
      "{\"text\":\"...\"}.\n"
      "Facts:\n";
  out += fmt::format("- Chance the money lasts: {} out of 100\n", chance(facts.success_rate));
  if (facts.retire_age) out += fmt::format("- Retirement age: {}\n", *facts.retire_age);
  if (facts.horizon_age) out += fmt::format("- Planned to age: {}\n", *facts.horizon_age);
  if (facts.depleted_year)
    out +=
        fmt::format("- In the typical bad case the money runs out in {}\n", *facts.depleted_year);
  if (facts.compare)
    out += fmt::format("- Change tested: {} (chance goes from {} to {} out of 100)\n",
                       change_line(facts.compare->change), chance(facts.compare->before_rate),
                       chance(facts.compare->after_rate));
  return out;
}

// A rate of 0.82 with a horizon of 95 gives "In 82 out of 100 simulated futures your money lasts
// to age 95. That is a reasonable result, with some room to improve."
std::string template_text(const ExplainFacts& facts) {
  const std::int64_t p = chance(facts.success_rate);
  std::string out = fmt::format("In {} out of 100 simulated futures your money lasts", p);
  if (facts.horizon_age) out += fmt::format(" to age {}", *facts.horizon_age);
  out += fmt::format(". {}", verdict(p));
  if (facts.depleted_year)
    out += fmt::format(" In the typical bad case it runs out around {}.", *facts.depleted_year);
  if (facts.compare) {
    const std::int64_t b = chance(facts.compare->before_rate);
    const std::int64_t a = chance(facts.compare->after_rate);
    // Compares the rounded values, so the words agree with the figures shown: 0.801 and 0.804 are
    // both 80 and count as no change.
    const std::string effect = a == b  ? std::string("does not change the result")
                               : a > b ? fmt::format("improves it by {} points", a - b)
                                       : fmt::format("lowers it by {} points", b - a);
    out += fmt::format(" Compared with your current plan ({} out of 100), {} {}.", b,
                       fin_core::text::trim(facts.compare->change), effect);
  }
  return out;
}

// Collects each run of ASCII digits without its leading zeros, so "007" becomes "7" and "000"
// becomes "0". Signs and separators only end a run: "1,200" gives "1" and "200", and "3.5" gives
// "3" and "5".
std::vector<std::string> numbers_in(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    std::string_view run = text.substr(i, j - i);
    const auto first = run.find_first_not_of('0');
    out.emplace_back(first == std::string_view::npos ? std::string_view("0") : run.substr(first));
    i = j;
  }
  return out;
}

// Compares numbers as text, in the form numbers_in gives them. A text without digits passes.
bool numbers_are_grounded(std::string_view text, const ExplainFacts& facts) {
  // 100 is allowed because the prompt states chances as "out of 100".
  std::set<std::string, std::less<>> allowed{std::to_string(chance(facts.success_rate)), "100"};
  for (const auto& v : {facts.depleted_year, facts.retire_age, facts.horizon_age})
    if (v) allowed.insert(std::to_string(*v));
  if (facts.compare) {
    const std::int64_t b = chance(facts.compare->before_rate);
    const std::int64_t a = chance(facts.compare->after_rate);
    // The gap is allowed as well, so going from 70 to 82 permits "12 points". It is stored without
    // a sign, since numbers_in doesn't see one.
    allowed.insert({std::to_string(b), std::to_string(a), std::to_string(a > b ? a - b : b - a)});
    // A change such as "retire at 67" brings its own number, which the model may repeat.
    for (auto& n : numbers_in(facts.compare->change)) allowed.insert(std::move(n));
  }
  const auto numbers = numbers_in(text);
  return std::all_of(numbers.begin(), numbers.end(),
                     [&](const std::string& n) { return allowed.contains(n); });
}

// Has an answer in every case; source tells the caller which path wrote it.
Explanation explain_result(const App& app, const ExplainFacts& facts) {
  if (auto text = model_text(app, facts)) return {std::move(*text), "model"};
  return {template_text(facts), "built-in"};
}

}  // namespace fin_app::explain
