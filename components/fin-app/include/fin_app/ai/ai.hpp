// fin_app/ai/ai.hpp: hiding account-like numbers and amounts in text from the books before it goes
// into a model prompt, and the model's category suggestions for the newest uncategorised lines.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_ai/scrub.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::ai {

using fin_ai::scrub::mask_account_numbers;
using fin_ai::scrub::mask_grouped_numbers;
using fin_ai::scrub::scrub;
using fin_ai::scrub::statement_header;

// The answer of a feature that needs a model while none is set up.
inline constexpr std::string_view kNoModel =
    "No model is set up yet. Set one up on the Models page to use this.";

// The text with every occurrence of a closing marker removed, also those the removals form.
std::string without_marker(std::string text, std::string_view marker);

struct CategorySuggestion {
  std::int64_t id = 0;
  std::string payee;     // as stored
  std::string category;  // as the category list writes it
  bool operator==(const CategorySuggestion&) const = default;
};
// {"id","payee","category"}.
fin_core::json::OrderedJson to_json(const CategorySuggestion& s);

// The prompt of the "categorize" task over the lines sent.
std::string category_prompt(std::span<const transactions::TxnRow> rows,
                            std::span<const std::string> categories);
// The reply's items that name a line sent and a listed category other than "Transfer", the
// first per line; none of a reply that is not one JSON object with "items".
std::vector<CategorySuggestion> parse_category_reply(std::string_view reply,
                                                     std::span<const transactions::TxnRow> rows,
                                                     std::span<const std::string> categories);

// The model's categories for the 25 newest uncategorised lines; not applied.
Result<std::vector<CategorySuggestion>> suggest_categories(const App& app);

}  // namespace fin_app::ai
