// milestones.cpp: the milestones of a projection.
#include "fin_plan/milestones.hpp"

#include <algorithm>
#include <cmath>

#include "cents.hpp"

namespace fin_plan::milestones {

namespace {

using projection::YearRow;

// A finished projection is scanned for the first year in which each milestone is met, and those
// never met are left out. The end of work is found first, because the coasting test needs its
// year. The results are gathered by kind and sorted by year only at the end.
constexpr std::int64_t kMillion = 99999999;  // above it savings pass a million dollars
constexpr std::int64_t kSpendingMultiple = 25;

}  // namespace

fin_core::json::OrderedJson to_json(const Milestone& m) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["key"] = m.key;
  out["label"] = m.label;
  out["year"] = m.year;
  out["age"] = m.age;
  return out;
}

std::vector<Milestone> find(const projection::PlanInput& input,
                            const projection::Projection& projection, double real_return) {
  const std::vector<YearRow>& rows = projection.rows;
  std::vector<Milestone> out;
  const auto add = [&](const char* key, const char* label, const YearRow& row) {
    out.push_back({key, label, row.year, row.age});
  };
  const auto first = [&](auto test) -> const YearRow* {
    const auto it = std::find_if(rows.begin(), rows.end(), test);
    return it == rows.end() ? nullptr : &*it;
  };
  const std::int64_t number = cents::mul(kSpendingMultiple, input.spending);

  const YearRow* retire = nullptr;
  // Work ends at the first year without earnings that follows a year with some. A plan with no
  // earnings from the start has no such year, and a later return to work does not move it.
  for (std::size_t i = 1; i < rows.size() && retire == nullptr; ++i) {
    if (rows[i].earned == 0 && rows[i - 1].earned >= 1) retire = &rows[i];
  }
  if (retire != nullptr) add("retire", "Work ends", *retire);
  if (const YearRow* r = first([](const YearRow& r) { return r.end_balance > kMillion; })) {
    add("million", "Savings pass $1 million", *r);
  }
  if (const YearRow* r = first([&](const YearRow& r) { return r.end_balance >= number; })) {
    add("fi", "Financially independent (25 times a year of spending)", *r);
  }
  if (retire != nullptr) {
    const std::int64_t at = retire->year;
    for (const YearRow& r : rows) {
      if (r.year >= at) break;
      // Growth runs from the end of this row's year to the start of the retirement year, hence the
      // 1 taken off. From 2029 to 2040 that is 10 years: at 5%, $620,000 grows to about
      // $1,009,915, enough for $40,000 of yearly spending.
      const double grown = static_cast<double>(r.end_balance) *
                           std::pow(1 + real_return, static_cast<double>(at - r.year - 1));
      if (grown >= static_cast<double>(number)) {
        add("coast", "Coast FI: savings can grow to your number without more saving", r);
        break;
      }
    }
  }
  if (const YearRow* r = first([](const YearRow& r) { return r.social_security > 0; })) {
    add("ss", "Social Security starts", *r);
  }
  if (const YearRow* r = first([](const YearRow& r) { return r.medicare > 0; })) {
    add("medicare", "Medicare premiums begin", *r);
  }
  if (const YearRow* r = first([](const YearRow& r) { return r.rmd > 0; })) {
    add("rmd", "Required withdrawals begin", *r);
  }
  if (projection.summary.ran_out) {
    const std::int32_t year = projection.summary.ran_out_year;
    if (const YearRow* r = first([&](const YearRow& r) { return r.year == year; })) {
      add("depleted", "Savings run out", *r);
    }
  }
  // Milestones that share a year are ordered by key, so the list does not depend on the order of
  // the searches above.
  std::stable_sort(out.begin(), out.end(), [](const Milestone& a, const Milestone& b) {
    return a.year != b.year ? a.year < b.year : a.key < b.key;
  });
  return out;
}

}  // namespace fin_plan::milestones
