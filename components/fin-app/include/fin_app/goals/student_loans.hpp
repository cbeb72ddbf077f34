// fin_app/goals/student_loans.hpp: a student loan as the household keeps it, its check and the
// engine's terms made from it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "fin_core/day.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_plan/student_loan.hpp"

namespace fin_app::student_loans {

// The members carry the names of their JSON keys.
// NOLINTBEGIN(readability-identifier-naming)
struct StudentLoanRow {
  std::string id;
  std::string name;
  std::uint64_t person = 0;  // the borrower's position among the household's people
  std::int64_t balanceCents = 0;
  std::optional<std::int32_t> rateBp;  // none: 6.52%
  std::string plan = "standard";
  std::optional<std::int64_t> paymentCents;
  std::optional<std::uint32_t> monthsLeft;
  std::optional<std::int32_t> repayFrom;
  bool pslf = false;
  std::optional<std::int32_t> pslfUntil;
  std::uint32_t pslfDone = 0;
  std::uint32_t idrDone = 0;
  std::int64_t extraCents = 0;
  bool inSpending = false;
  std::optional<std::string> account;
  // NOLINTEND(readability-identifier-naming)

  // Nothing, or the first problem, opened by the trimmed name ("A student loan" when blank).
  std::optional<std::string> check(std::size_t people, fin_core::day::Day today) const;
  fin_plan::student_loan::LoanTerms to_engine() const;
  bool operator==(const StudentLoanRow&) const = default;
};

// The ten plan names, exactly; none for any other text.
std::optional<fin_plan::student_loan::RepaymentPlan> plan_of(std::string_view name);

}  // namespace fin_app::student_loans

template <>
struct fin_core::json::rows::RowTable<fin_app::student_loans::StudentLoanRow> {
  static const Table<fin_app::student_loans::StudentLoanRow>& get();
};
