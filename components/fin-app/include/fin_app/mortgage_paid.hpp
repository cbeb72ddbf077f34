// fin_app/mortgage_paid.hpp: what the books show paid toward a mortgage over the last year.
#pragma once
#include <cstdint>

#include "fin_app/app.hpp"

namespace fin_app::mortgage_paid {

// Money out over the 365 days up to today on lines filed under "mortgage" (any case) or whose
// payee mentions a mortgage, netted transfers and hidden lines left out; as positive cents.
Result<std::int64_t> in_year(const App& app);

}  // namespace fin_app::mortgage_paid
