// proposals.cpp: the proposal record, its checks and summaries, and the store of pending and
// decided proposals (see proposals.hpp). Approval is in proposal_approval.cpp.
#include "fin_app/assistants/proposals.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include <fmt/format.h>

#include "assistants/proposal_whatif.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/goals/goals.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_db/lines.hpp"
#include "fin_ledger/normalize.hpp"

namespace fin_app::proposals {

namespace json = fin_core::json;
using json::Json;
using json::OrderedJson;

namespace {

constexpr std::string_view kOffText =
    "Suggesting changes is off in Marlow. The person can turn on \"Let assistants suggest "
    "changes\" in Marlow's Settings, Assistants.";
constexpr std::int64_t kMaxBudgetCents = 10'000'000'000;

std::string key_of(std::string_view id) {
  return std::string(kKeyPrefix) + std::string(id);
}

// Trimmed, then cut to its first `n` characters.
std::string tidy(std::string_view text, std::size_t n) {
  return std::string(fin_core::text::first_chars(fin_core::text::trim_view(text), n));
}

std::string money(std::int64_t cents) {
  return fin_core::money::Money(cents).to_string();
}

std::int64_t seconds_since_1970(std::chrono::system_clock::time_point now) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return std::max<std::int64_t>(s, 0);
}

// ---- Reading and writing the change ----

tl::expected<std::vector<transactions::SplitPart>, std::string> parts_from(const Json& list) {
  if (!list.is_array()) return tl::unexpected(json::invalid_type(list, "a sequence"));
  std::vector<transactions::SplitPart> parts;
  for (const Json& item : list) {
    MARLOW_ASSIGN_OR_RETURN(auto part, transactions::split_part_from_json(item));
    parts.push_back(std::move(part));
  }
  return parts;
}

template <class T>
tl::expected<ProposedChange, std::string> change(tl::expected<T, std::string> made) {
  if (!made) return tl::unexpected(std::move(made.error()));
  return ProposedChange(std::move(*made));
}

tl::expected<ProposedChange, std::string> read_kind(std::string_view kind, const json::Record& r) {
  if (kind == "category") {
    MARLOW_ASSIGN_OR_RETURN(auto id, r.i64("txnId"));
    MARLOW_ASSIGN_OR_RETURN(auto category, r.str("category"));
    MARLOW_ASSIGN_OR_RETURN(auto remember, r.boolean("remember"));
    return CategoryChange{id, std::move(category), remember};
  }
  if (kind == "note") {
    MARLOW_ASSIGN_OR_RETURN(auto id, r.i64("txnId"));
    MARLOW_ASSIGN_OR_RETURN(auto note, r.str("note"));
    MARLOW_ASSIGN_OR_RETURN(auto tags, r.str("tags"));
    return NoteChange{id, std::move(note), std::move(tags)};
  }
  if (kind == "goal") {
    MARLOW_ASSIGN_OR_RETURN(auto goal, r.value("goal"));
    MARLOW_ASSIGN_OR_RETURN(auto read, goals::goal_from_json(goal));
    return GoalChange{std::move(read)};
  }
  if (kind == "budget") {
    MARLOW_ASSIGN_OR_RETURN(auto category, r.str("category"));
    MARLOW_ASSIGN_OR_RETURN(auto cents, r.i64("monthlyCents"));
    return BudgetChange{std::move(category), cents};
  }
  if (kind == "scenario") {
    MARLOW_ASSIGN_OR_RETURN(auto name, r.str("name"));
    MARLOW_ASSIGN_OR_RETURN(auto question, r.str("question"));
    return ScenarioChange{std::move(name), std::move(question)};
  }
  if (kind == "cancelMark") {
    MARLOW_ASSIGN_OR_RETURN(auto payee, r.str("payee"));
    MARLOW_ASSIGN_OR_RETURN(auto on, r.boolean("on"));
    return CancelMarkChange{std::move(payee), on};
  }
  if (kind == "rule") {
    MARLOW_ASSIGN_OR_RETURN(auto id, r.i64("txnId"));
    MARLOW_ASSIGN_OR_RETURN(auto category, r.str("category"));
    return RuleChange{id, std::move(category)};
  }
  if (kind == "split") {
    MARLOW_ASSIGN_OR_RETURN(auto id, r.i64("txnId"));
    MARLOW_ASSIGN_OR_RETURN(auto list, r.value("parts"));
    MARLOW_ASSIGN_OR_RETURN(auto parts, parts_from(list));
    return SplitChange{id, std::move(parts)};
  }
  return tl::unexpected(fmt::format("unknown kind of change: {}", kind));
}

// ---- Checking a change and wording it ----

struct Tidied {
  ProposedChange change;
  std::string summary;
};

Result<Tidied> tidy_change(App& app, ProposedChange change);

Result<std::string> tidy_category(std::string& category) {
  category = tidy(category, 60);
  if (category.empty()) return fail("Give a category.");
  return category;
}

}  // namespace

// ---- Status and record ----

std::string_view status_text(Status status) {
  switch (status) {
    case Status::Pending:
      return "pending";
    case Status::Approved:
      return "approved";
    case Status::Declined:
      return "declined";
    case Status::Failed:
      return "failed";
  }
  return "pending";
}

std::optional<Status> status_from_text(std::string_view text) {
  for (Status s : {Status::Pending, Status::Approved, Status::Declined, Status::Failed})
    if (status_text(s) == text) return s;
  return std::nullopt;
}

std::string_view kind_of(const ProposedChange& change) {
  static constexpr std::string_view kKinds[] = {"category", "note",       "goal", "budget",
                                                "scenario", "cancelMark", "rule", "split"};
  return kKinds[change.index()];
}

OrderedJson to_json(const ProposedChange& change) {
  OrderedJson o = OrderedJson::object();
  o["kind"] = kind_of(change);
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, CategoryChange>) {
          o["txnId"] = c.txn_id;
          o["category"] = c.category;
          o["remember"] = c.remember;
        } else if constexpr (std::is_same_v<C, NoteChange>) {
          o["txnId"] = c.txn_id;
          o["note"] = c.note;
          o["tags"] = c.tags;
        } else if constexpr (std::is_same_v<C, GoalChange>) {
          o["goal"] = json::rows::to_ordered(c.goal);
        } else if constexpr (std::is_same_v<C, BudgetChange>) {
          o["category"] = c.category;
          o["monthlyCents"] = c.monthly_cents;
        } else if constexpr (std::is_same_v<C, ScenarioChange>) {
          o["name"] = c.name;
          o["question"] = c.question;
        } else if constexpr (std::is_same_v<C, CancelMarkChange>) {
          o["payee"] = c.payee;
          o["on"] = c.on;
        } else if constexpr (std::is_same_v<C, RuleChange>) {
          o["txnId"] = c.txn_id;
          o["category"] = c.category;
        } else {
          o["txnId"] = c.txn_id;
          OrderedJson parts = OrderedJson::array();
          for (const auto& p : c.parts) parts.push_back(transactions::to_json(p));
          o["parts"] = std::move(parts);
        }
      },
      change);
  return o;
}

tl::expected<ProposedChange, std::string> change_from_json(const Json& value) {
  if (!value.is_object()) return tl::unexpected(json::invalid_type(value, "a change object"));
  MARLOW_ASSIGN_OR_RETURN(auto record, json::Record::from(value, std::vector<std::string_view>{}));
  MARLOW_ASSIGN_OR_RETURN(auto kind, record.str("kind"));
  return read_kind(kind, record);
}

OrderedJson to_json(const Proposal& p) {
  OrderedJson o = OrderedJson::object();
  o["id"] = p.id;
  o["at"] = p.at;
  o["change"] = to_json(p.change);
  o["summary"] = p.summary;
  o["reason"] = p.reason;
  o["status"] = status_text(p.status);
  o["result"] = p.result ? OrderedJson(*p.result) : OrderedJson(nullptr);
  if (p.batch) o["batch"] = *p.batch;
  return o;
}

Json to_value(const Proposal& proposal) {
  return Json::parse(json::write(to_json(proposal)));
}

tl::expected<Proposal, std::string> proposal_from_text(std::string_view text) {
  MARLOW_ASSIGN_OR_RETURN(auto value, json::parse(text));
  MARLOW_ASSIGN_OR_RETURN(
      auto r, json::Record::from(
                  value, {"id", "at", "change", "summary", "reason", "status", "result", "batch"}));
  Proposal p;
  MARLOW_ASSIGN_OR_RETURN(auto id, r.str("id"));
  MARLOW_ASSIGN_OR_RETURN(auto at, r.i64("at"));
  MARLOW_ASSIGN_OR_RETURN(auto change_value, r.value("change"));
  MARLOW_ASSIGN_OR_RETURN(auto change_read, change_from_json(change_value));
  MARLOW_ASSIGN_OR_RETURN(auto summary, r.str("summary"));
  MARLOW_ASSIGN_OR_RETURN(auto reason, r.str("reason"));
  MARLOW_ASSIGN_OR_RETURN(auto status, r.str("status"));
  auto status_read = status_from_text(status);
  if (!status_read) return tl::unexpected(fmt::format("unknown status: {}", status));
  MARLOW_ASSIGN_OR_RETURN(auto result, r.opt_str("result"));
  MARLOW_ASSIGN_OR_RETURN(auto batch, r.opt_str("batch"));
  p.id = std::move(id);
  p.at = at;
  p.change = std::move(change_read);
  p.summary = std::move(summary);
  p.reason = std::move(reason);
  p.status = *status_read;
  p.result = std::move(result);
  p.batch = std::move(batch);
  return p;
}

// ---- Ids ----

std::string format_id(std::chrono::system_clock::time_point now, std::uint64_t pid,
                      std::uint64_t counter) {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  return fmt::format("{:020}-{:05}-{:05}", std::max<std::int64_t>(micros, 0), pid % 100'000,
                     counter % 100'000);
}

std::string new_id(const App& app) {
  static std::atomic<std::uint64_t> counter{0};
  return format_id(app.clock()->now(), static_cast<std::uint64_t>(::getpid()),
                   counter.fetch_add(1, std::memory_order_relaxed));
}

// ---- Words ----

Result<TxnWords> txn_words(const App& app, std::int64_t txn_id) {
  auto line = fin_db::lines::get_txn(app.db(), txn_id);
  if (!line)
    return fail(
        fmt::format("There is no transaction {}. Use the transactions tool to find ids.", txn_id));
  std::string words = fmt::format("{} {} on {}", line->payee, line->cents.to_string(),
                                  fin_core::day::format_day(line->day));
  return TxnWords{std::move(*line), std::move(words)};
}

namespace {

std::string parts_words(std::span<const transactions::SplitPart> parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += ", ";
    const std::int64_t magnitude = part.cents < 0 ? -part.cents : part.cents;
    out += fmt::format("{} {}", money(magnitude), part.category);
  }
  return out;
}

Result<Tidied> tidy_change(App& app, ProposedChange change) {
  return std::visit(
      [&](auto& c) -> Result<Tidied> {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, CategoryChange>) {
          MARLOW_TRY(tidy_category(c.category));
          MARLOW_ASSIGN_OR_RETURN(auto words, txn_words(app, c.txn_id));
          std::string summary =
              fmt::format("File {} under {} (now {}){}", words.words, c.category,
                          words.line.category.value_or("no category"),
                          c.remember ? ", and file this merchant that way from now on" : "");
          return Tidied{c, std::move(summary)};
        } else if constexpr (std::is_same_v<C, RuleChange>) {
          MARLOW_TRY(tidy_category(c.category));
          MARLOW_ASSIGN_OR_RETURN(auto words, txn_words(app, c.txn_id));
          std::string summary =
              fmt::format("Remember: file {} under {} from now on",
                          fin_ledger::normalize::merchant_key(words.line.payee), c.category);
          return Tidied{c, std::move(summary)};
        } else if constexpr (std::is_same_v<C, NoteChange>) {
          c.note = tidy(c.note, 500);
          c.tags = tidy(c.tags, 200);
          MARLOW_ASSIGN_OR_RETURN(auto words, txn_words(app, c.txn_id));
          std::string summary =
              fmt::format("Note on {}: \"{}\"{}", words.words, c.note,
                          c.tags.empty() ? std::string() : fmt::format(", tags: {}", c.tags));
          return Tidied{c, std::move(summary)};
        } else if constexpr (std::is_same_v<C, SplitChange>) {
          MARLOW_ASSIGN_OR_RETURN(auto words, txn_words(app, c.txn_id));
          __int128 sum = 0;
          for (const auto& part : c.parts) sum += part.cents;
          if (c.parts.size() < 2 || sum != words.line.cents.cents())
            return fail("A split needs two or more parts that add up to the amount.");
          std::string summary = fmt::format("Split {}: {}", words.words, parts_words(c.parts));
          return Tidied{c, std::move(summary)};
        } else if constexpr (std::is_same_v<C, BudgetChange>) {
          c.category = tidy(c.category, 60);
          if (c.category.size() == 5 && fin_core::text::iequals_ascii(c.category, "total"))
            c.category = "*";
          if (c.category.empty() || c.monthly_cents < 0 || c.monthly_cents > kMaxBudgetCents)
            return fail("Give a category and a monthly amount from 0 up.");
          std::string summary =
              c.monthly_cents == 0 ? fmt::format("Remove the monthly budget for {}", c.category)
              : c.category == "*"
                  ? fmt::format("Overall monthly budget of {}", money(c.monthly_cents))
                  : fmt::format("Monthly budget of {} for {}", money(c.monthly_cents), c.category);
          return Tidied{c, std::move(summary)};
        } else if constexpr (std::is_same_v<C, CancelMarkChange>) {
          c.payee = tidy(c.payee, 100);
          if (c.payee.empty())
            return fail("Give the payee exactly as the recurring tool shows it.");
          std::string summary =
              c.on ? fmt::format("Add {} to your list of payments to cancel", c.payee)
                   : fmt::format("Take {} off your list of payments to cancel", c.payee);
          return Tidied{c, std::move(summary)};
        } else if constexpr (std::is_same_v<C, GoalChange>) {
          auto& g = c.goal;
          g.name = tidy(g.name, 60);
          if (g.name.empty() || g.target_cents < 1 || g.saved_cents < 0)
            return fail(
                "A goal needs a name, a target above zero and a saved amount of zero or more.");
          if (!fin_core::day::parse_day(fin_core::text::trim_view(g.by_date)))
            return fail(fmt::format("not a date: {}", g.by_date));
          std::string summary =
              fmt::format("Savings goal \"{}\": {} by {} ({} saved so far)", g.name,
                          money(g.target_cents), g.by_date, money(g.saved_cents));
          return Tidied{c, std::move(summary)};
        } else {
          static_assert(std::is_same_v<C, ScenarioChange>);
          c.name = tidy(c.name, 60);
          c.question = tidy(c.question, 300);
          if (c.name.empty()) return fail("Give the scenario a name.");
          MARLOW_ASSIGN_OR_RETURN(auto prepared, prepare_scenario(app, c.question));
          if (prepared.changes.empty())
            return fail(fmt::format(
                "Marlow couldn't turn \"{}\" into a plan change. Try the what_if tool first.",
                c.question));
          std::string joined;
          for (const auto& d : prepared.descriptions) joined += (joined.empty() ? "" : "; ") + d;
          std::string summary = fmt::format("Save scenario \"{}\": {}", c.name, joined);
          return Tidied{c, std::move(summary)};
        }
      },
      change);
}

}  // namespace

// ---- Storing ----

Result<Proposal> store_proposal(App& app, ProposedChange change, std::string_view reason,
                                std::optional<std::string_view> batch) {
  MARLOW_ASSIGN_OR_RETURN(auto tidied, tidy_change(app, std::move(change)));
  Proposal p;
  p.id = new_id(app);
  p.at = seconds_since_1970(app.clock()->now());
  p.change = std::move(tidied.change);
  p.summary = std::move(tidied.summary);
  p.reason = tidy(reason, kMaxReasonChars);
  p.status = Status::Pending;
  if (batch) p.batch = std::string(*batch);
  MARLOW_TRY(app.db().set_setting(key_of(p.id), json::write(to_json(p))));
  return p;
}

Result<Proposal> propose(App& app, ProposedChange change, std::string_view reason) {
  MARLOW_ASSIGN_OR_RETURN(const bool allowed, suggestions_allowed(app));
  if (!allowed) return fail(std::string(kOffText));
  MARLOW_ASSIGN_OR_RETURN(auto waiting, pending_proposals(app));
  if (waiting.size() >= kMaxPending)
    return fail(fmt::format(
        "{} suggestions are already waiting for the person in Marlow. Ask them to review those "
        "first.",
        kMaxPending));
  return store_proposal(app, std::move(change), reason, std::nullopt);
}

Result<bool> suggestions_allowed(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto value, app.db().get_setting(kSuggestSetting));
  return value && *value == "on";
}

Result<void> set_suggestions_allowed(App& app, bool on) {
  return from_store(app.db().set_setting(kSuggestSetting, on ? "on" : "off"));
}

// ---- Listing and deciding ----

Result<std::vector<Proposal>> proposals(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto rows, app.db().settings_with_prefix(kKeyPrefix));
  std::vector<Proposal> list;
  list.reserve(rows.size());
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (auto p = proposal_from_text(it->second)) list.push_back(std::move(*p));
  return list;
}

Result<std::vector<Proposal>> pending_proposals(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto list, proposals(app));
  std::erase_if(list, [](const Proposal& p) { return p.status != Status::Pending; });
  return list;
}

Result<Proposal> decide(App& app, std::string_view id, Status status,
                        std::optional<std::string> result) {
  const std::string key = key_of(id);
  MARLOW_ASSIGN_OR_RETURN(auto text, app.db().get_setting(key));
  if (!text) return fail("That suggestion is gone.");
  auto p = proposal_from_text(*text);
  if (!p) return fail(std::move(p.error()));
  if (p->status != Status::Pending) return fail("That suggestion was already decided.");
  p->status = status;
  p->result = std::move(result);
  MARLOW_ASSIGN_OR_RETURN(const bool replaced,
                          app.db().replace_setting_if(key, *text, json::write(to_json(*p))));
  if (!replaced) return fail("That suggestion was already decided.");
  MARLOW_TRY(prune_decided(app));
  return std::move(*p);
}

Result<Proposal> decline_proposal(App& app, std::string_view id) {
  return decide(app, id, Status::Declined, std::nullopt);
}

Result<void> prune_decided(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto list, proposals(app));
  std::size_t decided = 0;
  for (const auto& p : list) {
    if (p.status == Status::Pending) continue;
    if (++decided <= kKeepDecided) continue;
    MARLOW_TRY(app.db().delete_setting(key_of(p.id)));
  }
  return {};
}

}  // namespace fin_app::proposals
