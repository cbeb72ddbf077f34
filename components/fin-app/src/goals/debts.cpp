// debts.cpp: see debts.hpp.
#include "fin_app/goals/debts.hpp"
#include "fin_app/books/accounts.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fin_app/books/add_accounts.hpp"
#include "fin_app/reports/balance.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/debt_reads.hpp"
#include "one_transaction.hpp"

namespace fin_app::debts {

namespace {

namespace rows_io = fin_core::json::rows;
using fin_core::json::OrderedJson;

// No saved setting means no terms yet and gives an empty map. Text that cannot be read is an error
// instead, which also keeps save_debt_terms from replacing it with a map holding only the new
// entry.
Result<TermsMap> terms_of(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto text, from_store(app.db().get_setting(kSetting)));
  if (!text) return TermsMap{};
  auto terms = read_terms(*text);
  if (!terms) return fail("saved debt terms are unreadable: " + terms.error());
  return std::move(*terms);
}

// Joins the sheet and the terms by debt name, one row per debt in the sheet's order. Terms whose
// debt is no longer on the sheet give no row.
std::vector<DebtRow> rows_of(const balance::BalanceSheet& sheet, const TermsMap& terms) {
  std::vector<DebtRow> rows;
  rows.reserve(sheet.debts.size());
  for (const auto& line : sheet.debts) {
    DebtRow row;
    row.name = line.name;
    row.balance_cents = line.cents;
    if (const auto t = terms.find(line.name); t != terms.end()) {
      row.apr_bp = t->second.apr_bp;
      row.min_cents = t->second.min_cents;
      row.term_months = t->second.term_months;
      // Tells terms that were entered as 0% with no minimum from terms that were not entered at
      // all; plan_of relies on it to choose the debts it can calculate.
      row.has_terms = true;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

OrderedJson payoff_json(const std::optional<fin_plan::debt::Payoff>& p) {
  return p ? fin_plan::debt::to_json(*p) : OrderedJson(nullptr);
}

}  // namespace

OrderedJson to_json(const DebtRow& row) {
  OrderedJson out = OrderedJson::object();
  out["name"] = row.name;
  out["balanceCents"] = row.balance_cents;
  out["aprBp"] = row.apr_bp;
  out["minCents"] = row.min_cents;
  out["termMonths"] = row.term_months ? OrderedJson(*row.term_months) : OrderedJson(nullptr);
  out["hasTerms"] = row.has_terms;
  return out;
}

// The three payoffs are null together when no debt has terms, since plan_of fills either all of
// them or none.
OrderedJson to_json(const DebtPlan& plan) {
  OrderedJson debts = OrderedJson::array();
  for (const DebtRow& row : plan.debts) debts.push_back(to_json(row));
  OrderedJson out = OrderedJson::object();
  out["debts"] = std::move(debts);
  out["extraCents"] = plan.extra_cents;
  out["avalanche"] = payoff_json(plan.avalanche);
  out["snowball"] = payoff_json(plan.snowball);
  out["minimumsOnly"] = payoff_json(plan.minimums_only);
  return out;
}

std::string write_terms(const TermsMap& terms) {
  OrderedJson out = OrderedJson::object();
  for (const auto& [name, t] : terms) out[name] = rows_io::to_ordered(t);
  return fin_core::json::write(out);
}

// One bad entry fails the whole text, and the error starts with that debt's name. Returning the
// good entries alone would lose the bad one at the next save.
tl::expected<TermsMap, std::string> read_terms(std::string_view text) {
  MARLOW_ASSIGN_OR_RETURN(auto value, fin_core::json::parse_located(text));
  if (!value.is_object()) return tl::unexpected(fin_core::json::invalid_type(value, "a map"));
  TermsMap out;
  for (const auto& [name, item] : value.items()) {
    Terms t;
    if (auto r = rows_io::read_value(item, t); !r)
      return tl::unexpected(fmt::format("{}: {}", name, r.error().message));
    out.emplace(name, t);
  }
  return out;
}

// Needs no store, only the rows and the extra payment. Either the full plan is returned or the
// first error.
tl::expected<DebtPlan, std::string> plan_of(std::vector<DebtRow> rows, std::int64_t extra_cents) {
  if (extra_cents < 0) return tl::unexpected(std::string("The extra payment can't be negative."));
  // Only debts with terms can be calculated, but all rows stay in the plan: of three debts with
  // one lacking terms, three are listed and two enter the payoffs. The list must be built before
  // rows is moved away below.
  std::vector<fin_plan::debt::Debt> engine;
  for (const DebtRow& r : rows)
    if (r.has_terms) engine.push_back({r.name, r.balance_cents, r.apr_bp, r.min_cents});
  DebtPlan plan;
  plan.debts = std::move(rows);
  plan.extra_cents = extra_cents;
  // Debts without terms are not an error; the plan then lists them and leaves the payoffs empty.
  if (engine.empty()) return plan;
  // The last argument picks the order. False is the avalanche, which pays the highest rate first,
  // and true is the snowball, which pays the smallest balance first.
  auto avalanche = fin_plan::debt::payoff(engine, extra_cents, false);
  if (!avalanche) return tl::unexpected(avalanche.error().text());
  auto snowball = fin_plan::debt::payoff(engine, extra_cents, true);
  if (!snowball) return tl::unexpected(snowball.error().text());
  // The comparison case: the same debts with no extra payment.
  auto minimums = fin_plan::debt::payoff(engine, 0, false);
  if (!minimums) return tl::unexpected(minimums.error().text());
  plan.avalanche = std::move(*avalanche);
  plan.snowball = std::move(*snowball);
  plan.minimums_only = std::move(*minimums);
  return plan;
}

Result<TermsMap> saved_terms(const App& app) {
  return terms_of(app);
}

// Replaces the debt's whole entry, the months left included, so passing no term removes a saved
// one. Rates are in basis points: 6.5% is 650.
Result<void> save_debt_terms(App& app, std::string_view name, std::int64_t apr_bp,
                             std::int64_t min_cents, std::optional<std::int64_t> term_months) {
  if (apr_bp < 0 || apr_bp > kMaxRateBp)
    return fail("The interest rate must be between 0% and 100%.");
  if (min_cents < 0 || min_cents > kMaxMinCents)
    return fail("The minimum payment must be zero or more.");
  MARLOW_ASSIGN_OR_RETURN(const auto sheet, balance::balance_sheet(app));
  // The name must match a debt on the balance sheet exactly, because rows_of joins the terms by
  // that name and would not find them under another spelling.
  if (std::none_of(sheet.debts.begin(), sheet.debts.end(),
                   [&](const balance::SheetLine& l) { return l.name == name; }))
    return fail(fmt::format("{} isn't one of the debts Marlow knows about.", name));
  MARLOW_ASSIGN_OR_RETURN(auto terms, terms_of(app));
  terms[std::string(name)] = Terms{apr_bp, min_cents, term_months};
  return from_store(app.db().set_setting(kSetting, write_terms(terms)));
}

// For callers that do not know about the term: the saved months are looked up and passed on, since
// save_debt_terms would otherwise clear them.
Result<void> set_debt_terms(App& app, std::string_view name, std::int64_t apr_bp,
                            std::int64_t min_cents) {
  MARLOW_ASSIGN_OR_RETURN(const auto terms, terms_of(app));
  std::optional<std::int64_t> months;
  if (const auto t = terms.find(std::string(name)); t != terms.end())
    months = t->second.term_months;
  return save_debt_terms(app, name, apr_bp, min_cents, months);
}

Result<DebtPlan> debt_plan(const App& app, std::int64_t extra_cents) {
  // Refused before the store is read; plan_of has the same test for callers that bring their own
  // rows.
  if (extra_cents < 0) return fail("The extra payment can't be negative.");
  MARLOW_ASSIGN_OR_RETURN(const auto terms, terms_of(app));
  MARLOW_ASSIGN_OR_RETURN(const auto sheet, balance::balance_sheet(app));
  auto plan = plan_of(rows_of(sheet, terms), extra_cents);
  if (!plan) return fail(plan.error());
  return std::move(*plan);
}

// Checks all the input first, then writes the account, its opening balance and its terms together.
// The result is the new account's id.
Result<std::int64_t> add_debt(App& app, const add_accounts::NewDebt& debt) {
  const std::string label = fin_core::text::trim(debt.kind);
  // The kind is matched after trimming and without regard to ASCII case, and the stored label is
  // the table's own spelling, not the typed one.
  const auto kind = std::find_if(kDebtKinds.begin(), kDebtKinds.end(), [&](const DebtKind& k) {
    return fin_core::text::iequals_ascii(k.label, label);
  });
  if (kind == kDebtKinds.end()) {
    std::string labels;
    for (const auto& k : kDebtKinds) labels += (labels.empty() ? "" : ", ") + std::string(k.label);
    return fail(fmt::format("Choose one of: {}.", labels));
  }
  if (debt.owed_cents < 1) return fail("Enter what you owe now, more than zero.");
  if (debt.apr_bp < 0 || debt.apr_bp > kMaxRateBp)
    return fail("The interest rate must be between 0% and 100%.");
  if (debt.payment_cents < 0) return fail("The monthly payment can't be negative.");
  std::int64_t payment = debt.payment_cents;
  if (debt.term_months) {
    if (*debt.term_months < 1 || *debt.term_months > 600)
      return fail("Months left must be between 1 and 600 (50 years).");
    // A payment of 0 with a known term asks for the level payment to be worked out. An entered
    // payment is kept as it is, and without a term 0 stays 0.
    if (payment == 0) {
      // The casts to unsigned keep their values because a negative rate and an owed amount below 1
      // were refused above. If no level payment comes back, the payment stays 0.
      const auto level = add_accounts::amortized_payment(
          static_cast<std::uint64_t>(debt.owed_cents), static_cast<std::uint64_t>(debt.apr_bp),
          *debt.term_months);
      // The owed amount is held below, so the level payment is far inside 64 bits.
      payment = static_cast<std::int64_t>(std::min<std::uint64_t>(level.value_or(0), INT64_MAX));
    }
  }
  MARLOW_ASSIGN_OR_RETURN(const std::string name,
                          accounts::check_new_name(app, debt.name, "Home mortgage"));
  // The later steps' own limits, checked before anything is written.
  if (debt.owed_cents > kMaxOwedCents) return fail("That amount is too large.");
  // Tested after the calculation, so that it covers a worked-out payment as well as an entered
  // one.
  if (payment > kMaxMinCents) return fail("The minimum payment must be zero or more.");
  std::int64_t id = 0;
  // The three writes succeed or fail together. Without this, a failure in a later step could leave
  // an account with no balance or no terms.
  MARLOW_TRY(in_one_transaction(app, [&]() -> Result<void> {
    MARLOW_ASSIGN_OR_RETURN(const auto added,
                            from_store(fin_db::accounts::add_account(
                                app.db(), name, kind->account_kind, kind->label, std::nullopt)));
    id = added.value;
    // What is owed is entered as a positive amount but held as a negative balance: a debt of
    // 2,500.00 arrives as 250000 cents and is stored as -250000.
    MARLOW_TRY(accounts::set_opening_balance(app, id, -debt.owed_cents));
    // Has to come last, because save_debt_terms looks for the name among the debts on the balance
    // sheet, and the new account is only there once the steps above are done.
    return save_debt_terms(app, name, debt.apr_bp, payment, debt.term_months);
  }));
  return id;
}

// The year is the 365 days up to today, not the calendar year: on 2025-03-10 it starts at
// 2024-03-10.
Result<std::int64_t> mortgage_paid_in_year(const App& app) {
  const Day today = app.today();
  return from_store(
      fin_db::debt_reads::mortgage_paid(app.db(), today - std::chrono::days(365), today));
}

}  // namespace fin_app::debts

namespace fin_core::json::rows {

using fin_app::debts::Terms;

// The table gives the JSON names for both reading and writing the terms, so changing a name would
// stop saved settings from matching it.
const Table<Terms>& RowTable<Terms>::get() {
  using R = Terms;
  // A function-local static is built once, on the first call, and the returned reference stays
  // valid for later calls.
  static const Table<R> table{"Terms",
                              {
                                  member("aprBp", &R::apr_bp, true),
                                  member("minCents", &R::min_cents, true),
                                  member("termMonths", &R::term_months, false, Write::Present),
                              }};
  return table;
}

}  // namespace fin_core::json::rows
