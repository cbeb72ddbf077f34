// planfile.cpp: see planfile.hpp.
#include "fin_app/planning/planfile.hpp"

#include <limits>
#include <optional>
#include <vector>

#include "fin_app/goals/investments.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_core/json_rows.hpp"
#include "one_transaction.hpp"

namespace fin_app::planfile {

namespace {

using fin_core::json::Json;
using fin_core::json::OrderedJson;
using fin_plan::investments::Holding;

// Writes the household and holdings out as one JSON document and reads such a document back in.
// Import goes through read, which gives up without a reason on a malformed document, then through
// the household and holdings checks, and writes to the store only once all of them have passed.
// Both saves then happen in one transaction.
constexpr std::string_view kNotAPlanFile = "That isn't a Marlow plan file.";
// In cents, so the largest accepted value of one holding is $1,000,000,000.
constexpr std::int64_t kLargestValue = 100'000'000'000;
// In hundredths of a percent, so 500 is the 5% named in the message; 500 passes and 501 is
// refused.
constexpr std::int64_t kLargestFeeBp = 500;

// What read could take from the text. The format and version are carried along unjudged, since
// import_plan_file gives each its own message.
struct PlanFile {
  std::string format;
  std::uint64_t version = 0;
  household::Household household;
  std::vector<Holding> holdings;
};

// The whole document, strictly: a repeated member anywhere, a wrong type or a missing member
// makes it unreadable.
std::optional<PlanFile> read(std::string_view text) {
  // The size is checked before parsing, so an oversized text costs no parsing work.
  if (text.size() > kMaxBytes) return std::nullopt;
  auto value = fin_core::json::parse(text);
  if (!value || !value->is_object()) return std::nullopt;
  const auto format = value->find("format");
  const auto version = value->find("version");
  const auto h = value->find("household");
  if (format == value->end() || !format->is_string()) return std::nullopt;
  // The version must be a whole number without a sign: 1.0, -1 or "1" makes the file unreadable,
  // and so does a number beyond 32 bits.
  if (version == value->end() || !version->is_number_unsigned() ||
      version->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  if (h == value->end() || !h->is_object()) return std::nullopt;
  PlanFile out;
  out.format = format->get<std::string>();
  out.version = version->get<std::uint64_t>();
  auto household = household::Household::deserialize_value(*h);
  if (!household) return std::nullopt;
  out.household = std::move(*household);
  // A missing holdings member means no holdings, but one that is present must be an array, so null
  // is refused. One bad holding rejects the whole file.
  if (const auto list = value->find("holdings"); list != value->end()) {
    if (!list->is_array()) return std::nullopt;
    for (const Json& item : *list) {
      if (!item.is_object()) return std::nullopt;
      auto holding = fin_plan::investments::holding_from_json(item);
      if (!holding) return std::nullopt;
      out.holdings.push_back(std::move(*holding));
    }
  }
  return out;
}

// The holdings' values and fees as the holdings page takes them.
Result<void> check_amounts(const std::vector<Holding>& holdings) {
  for (const Holding& h : holdings) {
    if (h.value_cents < 0 || h.expense_bp < 0) return fail("Values and fees cannot be negative.");
    if (h.value_cents > kLargestValue) return fail("That amount is too large.");
    if (h.expense_bp > kLargestFeeBp) return fail("A fee above 5% a year looks like a typo.");
  }
  return {};
}

}  // namespace

OrderedJson to_json(const Imported& imported) {
  OrderedJson out;
  out["people"] = imported.people;
  out["holdings"] = imported.holdings;
  return out;
}

Result<std::string> export_plan_file(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto h, household::peek(app));
  MARLOW_ASSIGN_OR_RETURN(auto holdings, investments::holdings(app));
  OrderedJson doc;
  doc["format"] = kFormat;
  // import_plan_file refuses anything above 1, so this number and that check have to change
  // together.
  doc["version"] = 1;
  doc["household"] = fin_core::json::rows::to_ordered(h);
  doc["holdings"] = OrderedJson::array();
  for (const Holding& holding : holdings)
    doc["holdings"].push_back(fin_plan::investments::to_json(holding));
  // Bytes that are not valid UTF-8 are written as the replacement character; the default handler
  // would throw instead.
  return doc.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

Result<Imported> import_plan_file(App& app, std::string_view text) {
  auto file = read(text);
  if (!file || file->format != kFormat) return fail(std::string(kNotAPlanFile));
  if (file->version > 1)
    return fail("That plan file is from a newer Marlow. Update the app to open it.");
  household::Household& h = file->household;
  // Done before validation so that the checks and the save all see the same capital letters: "ca"
  // becomes "CA".
  for (char& c : h.state)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const fin_core::day::Day today = app.today();
  if (auto problem = h.validate(today)) return fail(*problem);
  // The check does not look at everything the engine reads (filing, rules, events, home, place).
  if (auto input = h.plan_input(today); !input) return fail(input.error());
  MARLOW_TRY(investments::check_holdings(file->holdings));
  MARLOW_TRY(check_amounts(file->holdings));
  // The counts must be taken here, because the save below moves the household out of file.
  const Imported imported{h.people.size(), file->holdings.size()};
  MARLOW_TRY(in_one_transaction(app, [&]() -> Result<void> {
    if (auto saved = household::save(app, std::move(h)); !saved) return saved;
    // A file without holdings leaves the saved holdings as they are and does not clear them.
    if (!file->holdings.empty()) return investments::save_holdings(app, file->holdings);
    return {};
  }));
  return imported;
}

}  // namespace fin_app::planfile
