// fin_app/assistants/proposals.hpp: changes that outside assistants and Ask suggest, stored until
// the person approves or declines them, and the carrying out of an approved one.
//
// Each proposal is one setting "mcp_proposal:{id}" holding the record as compact JSON. The
// desktop program and the assistant server are two processes over one store: nothing is cached,
// and a decision is written by compare-and-set on the exact stored text, so two decisions on one
// proposal never both succeed. Only the page decides: no assistant tool reaches `decide`,
// `decline_proposal` or `approve_proposal`.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "fin_app/books/transactions.hpp"
#include "fin_app/goals/goals.hpp"
#include "fin_core/json.hpp"
#include "fin_db/ledger.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::proposals {

inline constexpr std::string_view kKeyPrefix = "mcp_proposal:";
inline constexpr std::string_view kSuggestSetting = "mcp_suggest";
inline constexpr std::size_t kMaxPending = 25;   // for outside assistants
inline constexpr std::size_t kKeepDecided = 50;  // the newest decided ones stay
inline constexpr std::size_t kMaxReasonChars = 300;

enum class Status { Pending, Approved, Declined, Failed };
std::string_view status_text(Status status);
std::optional<Status> status_from_text(std::string_view text);

// The kinds of change, each with its fields in their JSON order.
struct CategoryChange {
  std::int64_t txn_id = 0;
  std::string category;
  bool remember = false;
  bool operator==(const CategoryChange&) const = default;
};
struct NoteChange {
  std::int64_t txn_id = 0;
  std::string note;
  std::string tags;  // comma-separated
  bool operator==(const NoteChange&) const = default;
};
struct GoalChange {
  goals::Goal goal;
  bool operator==(const GoalChange&) const = default;
};
struct BudgetChange {
  std::string category;  // "*" is the overall budget
  std::int64_t monthly_cents = 0;
  bool operator==(const BudgetChange&) const = default;
};
struct ScenarioChange {
  std::string name;
  std::string question;  // a what-if question
  bool operator==(const ScenarioChange&) const = default;
};
struct CancelMarkChange {
  std::string payee;
  bool on = true;
  bool operator==(const CancelMarkChange&) const = default;
};
struct RuleChange {
  std::int64_t txn_id = 0;
  std::string category;
  bool operator==(const RuleChange&) const = default;
};
struct SplitChange {
  std::int64_t txn_id = 0;
  std::vector<transactions::SplitPart> parts;
  bool operator==(const SplitChange&) const = default;
};
using ProposedChange = std::variant<CategoryChange, NoteChange, GoalChange, BudgetChange,
                                    ScenarioChange, CancelMarkChange, RuleChange, SplitChange>;

// "category", "note", "goal", "budget", "scenario", "cancelMark", "rule" or "split".
std::string_view kind_of(const ProposedChange& change);

// {"kind", then the kind's fields in order}.
fin_core::json::OrderedJson to_json(const ProposedChange& change);
// An object whose "kind" names a kind and which holds every field of it; other keys ignored.
[[nodiscard]] tl::expected<ProposedChange, std::string> change_from_json(
    const fin_core::json::Json& value);

struct Proposal {
  std::string id;
  std::int64_t at = 0;  // seconds since 1970, 0 before it
  ProposedChange change;
  std::string summary;
  std::string reason;
  Status status = Status::Pending;
  std::optional<std::string> result;  // written as null while none
  std::optional<std::string> batch;   // the Ask batch; the key is left out while none
  bool operator==(const Proposal&) const = default;
};

// The stored and page form, keys in field order.
fin_core::json::OrderedJson to_json(const Proposal& proposal);
// The assistant server's form: the same members, each object's keys in ascending order.
fin_core::json::Json to_value(const Proposal& proposal);
// The stored text: "id", "at", "change", "summary", "reason" and "status" required, a key given
// twice or a wrong type fails it; unknown keys are ignored.
[[nodiscard]] tl::expected<Proposal, std::string> proposal_from_text(std::string_view text);

// "{microseconds since 1970, 20 digits}-{pid mod 100000, 5 digits}-{counter mod 100000, 5
// digits}"; 0 microseconds before 1970. The text order of ids is the order they were made in.
std::string format_id(std::chrono::system_clock::time_point now, std::uint64_t pid,
                      std::uint64_t counter);
// An id from the App's clock, this process's id and a process-wide counter raised atomically.
std::string new_id(const App& app);

// The line and "{payee} {signed amount} on {YYYY-MM-DD}"; "There is no transaction {id}. Use the
// transactions tool to find ids." when it is missing or the store fails.
struct TxnWords {
  fin_db::ledger::Txn line;
  std::string words;
};
Result<TxnWords> txn_words(const App& app, std::int64_t txn_id);

// Tidies and checks the change (texts trimmed and cut, the kind's own rules), words its summary
// and stores it pending with the trimmed reason and the batch. Neither the switch nor the limit
// of pending ones applies here.
Result<Proposal> store_proposal(App& app, ProposedChange change, std::string_view reason,
                                std::optional<std::string_view> batch);
// An outside assistant's suggestion: refused while suggestions are off or 25 wait already.
Result<Proposal> propose(App& app, ProposedChange change, std::string_view reason);

// "mcp_suggest" is exactly "on".
Result<bool> suggestions_allowed(const App& app);
Result<void> set_suggestions_allowed(App& app, bool on);

// Every stored proposal that reads, newest first; values that do not read are skipped.
Result<std::vector<Proposal>> proposals(const App& app);
Result<std::vector<Proposal>> pending_proposals(const App& app);

// Moves a pending proposal to `status` with `result`, by compare-and-set, then prunes the
// decided ones beyond the newest 50. "That suggestion is gone." / "That suggestion was already
// decided.".
Result<Proposal> decide(App& app, std::string_view id, Status status,
                        std::optional<std::string> result);
Result<Proposal> decline_proposal(App& app, std::string_view id);
Result<void> prune_decided(App& app);

// Carries out a pending proposal through the person's own operations, with the history actor
// "ask" (a batch's) or "assistant" for the edit, and stores "approved" or "failed" with the
// outcome. The actor is set, the edit made and the actor put back in one transaction that holds
// the store's write lock throughout, so the other process can neither write under the label nor
// change it in between.
Result<Proposal> approve_proposal(App& app, std::string_view id);

}  // namespace fin_app::proposals
