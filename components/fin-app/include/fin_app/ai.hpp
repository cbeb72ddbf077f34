// fin_app/ai.hpp: hiding account-like numbers and amounts in text from the books before it goes
// into a model prompt.
#pragma once
#include "fin_ai/scrub.hpp"

namespace fin_app::ai {

using fin_ai::scrub::mask_account_numbers;
using fin_ai::scrub::mask_grouped_numbers;
using fin_ai::scrub::scrub;
using fin_ai::scrub::statement_header;

}  // namespace fin_app::ai
