// task_schemas.cpp: the task table. The schemas are the contract of every model answer.
#include "fin_ai/task.hpp"

namespace fin_ai::task {

namespace {

// Holds the fixed table of tasks, tying each id to a prompt template, the schema its answer must
// meet and the limits for generating it. by_id searches the table through all(), the run loop
// parses the schema text for each run, and validate::check applies it; run_blocking also turns it
// into a grammar. A keyword that check doesn't know restricts nothing there. In the whatif schema
// every shape fixes `kind` to a different constant, so oneOf can match at most one:
// `{"kind":"spending","cents":500000}` fits the second shape and no other.
constexpr std::string_view whatif_schema = R"json({
  "type": "object",
  "required": ["changes"],
  "properties": {
    "changes": {
      "type": "array", "minItems": 1, "maxItems": 5,
      "items": {"oneOf": [
        {"type": "object", "required": ["kind", "person", "age"], "properties": {
          "kind": {"const": "retireAt"},
          "person": {"type": "integer", "minimum": 0, "maximum": 9},
          "age": {"type": "integer", "minimum": 30, "maximum": 100}}},
        {"type": "object", "required": ["kind", "cents"], "properties": {
          "kind": {"const": "spending"},
          "cents": {"type": "integer", "minimum": 0, "maximum": 100000000000}}},
        {"type": "object", "required": ["kind", "state"], "properties": {
          "kind": {"const": "moveTo"},
          "state": {"type": "string", "minLength": 2, "maxLength": 2}}},
        {"type": "object", "required": ["kind", "label", "person", "cents", "year"], "properties": {
          "kind": {"const": "oneTime"},
          "label": {"type": "string", "minLength": 1, "maxLength": 60},
          "person": {"type": "integer", "minimum": 0, "maximum": 9},
          "cents": {"type": "integer", "minimum": 0, "maximum": 100000000000},
          "year": {"type": "integer", "minimum": 2000, "maximum": 2200}}},
        {"type": "object", "required": ["kind", "person", "bp"], "properties": {
          "kind": {"const": "raise"},
          "person": {"type": "integer", "minimum": 0, "maximum": 9},
          "bp": {"type": "integer", "minimum": 1, "maximum": 10000}}},
        {"type": "object", "required": ["kind", "label", "cents", "year"], "properties": {
          "kind": {"const": "plannedCost"},
          "label": {"type": "string", "minLength": 1, "maxLength": 60},
          "cents": {"type": "integer", "minimum": -100000000000, "maximum": 100000000000},
          "year": {"type": "integer", "minimum": 2000, "maximum": 2200}}},
        {"type": "object", "required": ["kind", "account", "cents"], "properties": {
          "kind": {"const": "setBalance"},
          "account": {"enum": ["cash", "taxable", "traditional", "roth"]},
          "cents": {"type": "integer", "minimum": 0, "maximum": 100000000000}}},
        {"type": "object", "required": ["kind", "rule"], "properties": {
          "kind": {"const": "spendingRule"},
          "rule": {"enum": ["fixed", "guardrails", "percent", "vpw"]}}},
        {"type": "object", "required": ["kind", "order"], "properties": {
          "kind": {"const": "withdrawalOrder"},
          "order": {"enum": ["standard", "traditional_first", "roth_first", "blended"]}}},
        {"type": "object", "required": ["kind", "key", "label"], "properties": {
          "kind": {"const": "setPick"},
          "key": {"type": "string", "minLength": 1, "maxLength": 60},
          "label": {"type": "string", "minLength": 1, "maxLength": 60}}},
        {"type": "object", "required": ["kind", "label", "person", "cents", "incomeKind"], "properties": {
          "kind": {"const": "income"},
          "label": {"type": "string"},
          "person": {"type": "integer"},
          "cents": {"type": "integer"},
          "incomeKind": {"enum": ["pension", "public_pension", "military_pension", "other"]},
          "startYear": {"type": ["integer", "null"]}}}
      ]}
    }
  }
})json";

// An empty `items` passes, since there is no minItems. The schema bounds each entry alone: whether
// an id was in the request, or appears twice, isn't something it can tell.
constexpr std::string_view categorize_schema = R"json({
  "type": "object",
  "required": ["items"],
  "properties": {
    "items": {"type": "array", "maxItems": 25, "items": {
      "type": "object", "required": ["id", "category"], "properties": {
        "id": {"type": "integer", "minimum": 0},
        "category": {"type": "string", "minLength": 1, "maxLength": 40}}}}
  }
})json";

// `last4` must be present but may be null, because `required` looks for the key and not at its
// value. maxLength applies to texts only, so null gets past it; with no minLength, a shorter text
// such as `12` passes as well.
constexpr std::string_view name_statement_schema = R"json({
  "type": "object",
  "required": ["institution", "last4"],
  "properties": {
    "institution": {"type": "string", "maxLength": 40},
    "last4": {"type": ["string", "null"], "maxLength": 4}
  }
})json";

// The answer `{"text":"short"}` has 5 characters and is refused with `$.text: shorter than 20
// characters`, which the retry prompt then repeats to the model.
constexpr std::string_view explain_schema = R"json({
  "type": "object",
  "required": ["text"],
  "properties": {"text": {"type": "string", "minLength": 20, "maxLength": 600}}
})json";

// No suggestions at all is a valid answer, but each one given needs all three texts. The reason
// `Inflation` has 9 characters and fails the minimum of 10.
constexpr std::string_view suggest_assumptions_schema = R"json({
  "type": "object",
  "required": ["suggestions"],
  "properties": {
    "suggestions": {"type": "array", "maxItems": 5, "items": {
      "type": "object", "required": ["key", "label", "reason"], "properties": {
        "key": {"type": "string", "minLength": 1, "maxLength": 40},
        "label": {"type": "string", "minLength": 1, "maxLength": 40},
        "reason": {"type": "string", "minLength": 10, "maxLength": 160}}}}
  }
})json";

// Only `intent` is required, so `{"intent":"income"}` is a complete answer and readers must cope
// without the other fields. Those are still checked when present: month 13 gives `$.month: above
// 12`.
constexpr std::string_view ask_route_schema = R"json({
  "type": "object",
  "required": ["intent"],
  "properties": {
    "intent": {"type": "string", "enum": ["spending", "income", "saving", "net_worth", "balance"]},
    "grain": {"type": "string", "enum": ["week", "month", "quarter", "year"]},
    "which": {"type": "string", "enum": ["this", "last"]},
    "month": {"type": "integer", "minimum": 1, "maximum": 12},
    "category": {"type": "string", "maxLength": 40},
    "account": {"type": "string", "maxLength": 60}
  }
})json";

// Fractions are allowed, as the type is number and not integer. Each figure is checked by itself;
// these keywords can't compare one field with another, so the order of low, likely and high is
// outside the schema's reach.
constexpr std::string_view estimate_value_schema = R"json({
  "type": "object",
  "required": ["low", "likely", "high", "basis"],
  "properties": {
    "low": {"type": "number", "minimum": 0},
    "likely": {"type": "number", "minimum": 0},
    "high": {"type": "number", "minimum": 0},
    "basis": {"type": "string", "minLength": 10, "maxLength": 240}
  }
})json";

// Ids must stay unique, since by_id returns the first match. Every template is the bare
// `{{input}}`, so the caller's variables must include `input` or render fails, and the prompt is
// exactly the text the caller passes.
constexpr TaskSpec table[] = {
    {"whatif", "{{input}}", whatif_schema, 3, 400, 0.0F},
    {"categorize", "{{input}}", categorize_schema, 1, 900, 0.0F},
    {"name_statement", "{{input}}", name_statement_schema, 1, 120, 0.0F},
    {"explain", "{{input}}", explain_schema, 1, 300, 0.2F},
    {"suggest_assumptions", "{{input}}", suggest_assumptions_schema, 1, 500, 0.2F},
    {"ask_route", "{{input}}", ask_route_schema, 1, 120, 0.0F},
    {"estimate_value", "{{input}}", estimate_value_schema, 1, 200, 0.0F},
};

}  // namespace

// The span views a constant with static lifetime, so it and the pointers by_id takes from it hold
// for the whole run of the program.
std::span<const TaskSpec> all() {
  return table;
}

}  // namespace fin_ai::task
