// fin_app/business/est_payments.hpp: the federal and state estimated tax payments recorded for each
// tax year (setting "estimated_payments"), and the bank lines that look like them.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_ledger/est_payments.hpp"

namespace fin_app {
class App;
}

namespace fin_app::est_payments {

inline constexpr std::string_view kSetting = "estimated_payments";

using fin_ledger::est_payments::EstPayment;
using fin_ledger::est_payments::FoundPayment;
using fin_ledger::est_payments::Paid;

// Every recorded payment, in the order added; empty when absent or when the stored text does not
// read; a store failure gives its message.
Result<std::vector<EstPayment>> all(const App& app);
// The year's payments by day, then id.
Result<std::vector<EstPayment>> of_year(const App& app, std::int32_t year);
Result<Paid> paid_for_year(const App& app, std::int32_t year);

// Records a payment; with a line, files the line under "Estimated tax" (unless it is already on a
// tax-payment category or its month is closed) in the same store transaction. Refused with
// "saved estimated payments are unreadable: ..." while the stored list does not read.
Result<EstPayment> add(App& app, std::int32_t year, std::string_view day, std::int64_t cents,
                       std::string_view kind, std::optional<std::int64_t> txn_id);
// "That payment isn't recorded." when no payment has the id.
Result<void> remove(App& app, std::int64_t id);

// Money-out lines of the year's payment window that look like estimated payments and are not
// recorded yet, by day then id.
Result<std::vector<FoundPayment>> found(const App& app, std::int32_t year);

}  // namespace fin_app::est_payments
