// fin_app/ask/ask_changes.hpp: Ask's answer to "tidy up my books": a batch of pending proposals,
// found by fixed rules and the model's category suggestions, approved or declined together.
// A batch has no record of its own: it is the "batch" of its proposals, open while one of them
// is pending. A new batch declines the pending proposals of the earlier ones first.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/assistants/proposals.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::ask_changes {

inline constexpr std::string_view kReason = "Suggested by Ask";
inline constexpr std::size_t kMaxChanges = 20;

struct ChangeBatch {
  std::string id;
  std::string intro;
  std::vector<proposals::Proposal> proposals;  // in the order stored
};
// {"id","intro","proposals"}.
fin_core::json::OrderedJson to_json(const ChangeBatch& batch);

struct BatchOutcome {
  std::uint64_t approved = 0;
  std::uint64_t declined = 0;
  std::vector<std::string> failed;  // "{summary}: {message}"
  bool operator==(const BatchOutcome&) const = default;
};
// {"approved","declined","failed"}.
fin_core::json::OrderedJson to_json(const BatchOutcome& outcome);

// A request phrase ("tidy", "suggest", ...) and a topic stem ("categor", "rule", "budget",
// "split", "transaction") both in the lower-cased question.
bool asks_for_changes(std::string_view question);

// Declines the pending proposals of earlier batches, gathers the changes the question's topics
// call for (rules, splits, categories, budgets; at most 20) and stores them as one new batch;
// none when nothing was stored. The id is "ask-{YYYYMMDD}-{proposals stored}", with "-2", "-3",
// ... added while a stored proposal carries it already, so a page holding an older batch can
// never decide this one.
Result<std::optional<ChangeBatch>> ask_for_changes(App& app, std::string_view question);

// Oldest first, approves the batch's pending proposals listed in `approve` and declines the
// others. "Those suggestions were already decided." when none of the batch is pending.
Result<BatchOutcome> decide_batch(App& app, std::string_view batch,
                                  std::span<const std::string> approve);

}  // namespace fin_app::ask_changes
