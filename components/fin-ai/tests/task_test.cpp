// The task table, rendering, answer checking and the two-attempt loop over a scripted step.
#include <gtest/gtest.h>

#include <deque>

#include "fin_ai/task.hpp"

namespace {

using fin_ai::Error;
using fin_ai::Result;
using fin_ai::task::TaskSpec;

// Throws on an unknown id, so a misspelled id fails the calling test with an exception and callers
// can use the result without a null check.
const TaskSpec& spec(std::string_view id) {
  const auto* s = fin_ai::task::by_id(id);
  if (s == nullptr) throw std::runtime_error("no task");
  return *s;
}

// ASSERT_NE leaves the whole test at the first missing id, because the two lines after it
// dereference the pointer.
TEST(TaskTable, LookupIsExact) {
  for (const char* id : {"whatif", "categorize", "name_statement", "explain", "suggest_assumptions",
                         "ask_route", "estimate_value"}) {
    ASSERT_NE(fin_ai::task::by_id(id), nullptr) << id;
    EXPECT_EQ(fin_ai::task::by_id(id)->id, id);
    EXPECT_TRUE(fin_ai::task::by_id(id)->schema_value().has_value()) << id;
  }
  // Neither different capitals nor a trailing space finds a task, so callers must pass the id
  // exactly as the table holds it.
  for (const char* id : {"WhatIf", "whatif ", ""}) EXPECT_EQ(fin_ai::task::by_id(id), nullptr);
  // The version is pinned here and again in RejectionIsFedBackOnce, so raising it means changing
  // both tests.
  EXPECT_EQ(spec("whatif").version, 3U);
  EXPECT_EQ(spec("categorize").max_tokens, 900U);
  // 0.2 has no exact binary form, hence a float comparison with tolerance instead of plain
  // equality.
  EXPECT_FLOAT_EQ(spec("explain").temperature, 0.2F);
}

// Building a spec does not parse its schema; the failure appears when schema_value() is called.
TEST(TaskTable, BrokenSchemaIsNamed) {
  const TaskSpec broken{"broken", "{{input}}", "{nope", 1, 10, 0};
  const auto r = broken.schema_value();
  ASSERT_FALSE(r);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
  // text after the prefix is left out of the comparison, since it comes from the parser.
  EXPECT_EQ(r.error().text().rfind("invalid input: task broken schema is not JSON: ", 0), 0U)
      << r.error().text();
}

// Folds the rendered text and the error text into one string, so a row can expect either.
std::string render(std::string_view tmpl, const fin_ai::task::Vars& vars) {
  const auto r = fin_ai::task::render(tmpl, vars);
  return r ? *r : r.error().text();
}

TEST(TaskRender, Cases) {
  const fin_ai::task::Vars input{{"input", "a {{b}} c"}};
  // A substituted value is not scanned again: the {{b}} inside it stays as written, although no
  // variable b is given.
  EXPECT_EQ(render("{{input}}", input), "a {{b}} c");
  EXPECT_EQ(render("x {{ input }} y", {{"input", "V"}}), "x V y");
  // Trimming around the name covers Unicode spaces too, here U+3000 before it and U+00A0 after it.
  EXPECT_EQ(render("x {{\u3000input\u00a0}} y", {{"input", "V"}}), "x V y");
  // Closing braces with no opening pair are plain text, while an opening pair without its end is
  // an error.
  EXPECT_EQ(render("a }} b", {}), "a }} b");
  EXPECT_EQ(render("x {{input", input), "invalid input: unclosed {{ in prompt template");
  EXPECT_EQ(render("{{other}}", input), "invalid input: prompt variable \"other\" not provided");
  // With a duplicate name the first entry wins, at both places it is used: "11", not "12" or "22".
  EXPECT_EQ(render("{{a}}{{a}}", {{"a", "1"}, {"a", "2"}}), "11");
}

// The schema is dereferenced unchecked, which relies on every id used here having one that parses;
// LookupIsExact covers that. The error is already a plain string, unlike the Error that rendering
// returns.
std::string check(std::string_view id, std::string_view answer) {
  const auto r = fin_ai::task::check_output(*spec(id).schema_value(), answer);
  return r ? "ok" : r.error();
}

TEST(TaskCheck, Answers) {
  EXPECT_EQ(check("ask_route", "\n\n{\"intent\":\"spending\"}\n \n"), "ok");
  EXPECT_EQ(check("ask_route", R"({"intent":"spending","month":13})"), "$.month: above 12");
  // Only one JSON value is accepted. A second object or trailing prose makes the whole answer
  // invalid, even though its first part would pass.
  EXPECT_EQ(check("ask_route", R"({"intent":"spending"} {"intent":"income"})")
                .rfind("not valid JSON: ", 0),
            0U);
  EXPECT_EQ(check("ask_route", R"({"intent":"spending"} sure!)").rfind("not valid JSON: ", 0), 0U);
  EXPECT_EQ(check("whatif", R"({"changes":[]})"), "$.changes: fewer than 1 items");
  // When no shape fits, the message gives the number of matches and not the reason each shape
  // failed, so an unknown kind and a raise of 0 bp read the same.
  EXPECT_EQ(check("whatif", R"({"changes":[{"kind":"teleport"}]})"),
            "$.changes[0]: must match exactly one shape, matches 0");
  EXPECT_EQ(check("whatif", R"({"changes":[{"kind":"raise","person":1,"bp":0}]})"),
            "$.changes[0]: must match exactly one shape, matches 0");
  EXPECT_EQ(
      check(
          "whatif",
          R"({"changes":[{"kind":"income","label":"Pension","person":0,"cents":100,"incomeKind":"pension"}]})"),
      "ok");
  // The item count is checked before the items: seven numbers exceed the limit of 5, and that is
  // reported rather than the first number matching no shape.
  EXPECT_EQ(check("whatif", R"({"changes":[1,2,3,4,5,6,7]})"), "$.changes: more than 5 items");
  EXPECT_EQ(check("name_statement", R"({"institution":"First Bank","last4":null})"), "ok");
  EXPECT_EQ(check("explain", R"({"text":"too short"})"), "$.text: shorter than 20 characters");
  EXPECT_EQ(check("estimate_value", R"({"low":-1,"likely":2,"high":3,"basis":"comparable sales"})"),
            "$.low: below 0");
  // Fields the schema does not name are ignored, so "extra" does not reject the answer.
  EXPECT_EQ(check("categorize", R"({"items":[{"id":3,"category":"Groceries","extra":1}]})"), "ok");
}

// A step that answers from a script and records every prompt it got.
struct Scripted {
  // One answer is used up per call and front() needs a non-empty queue, so a script must hold at
  // least as many answers as the run makes calls.
  std::deque<Result<std::string>> answers;
  std::vector<std::string> prompts;
  // The returned step captures `this`, so the Scripted object must stay alive and in place while
  // the run uses it.
  fin_ai::task::Step step() {
    return [this](const std::string& prompt) -> Result<std::string> {
      prompts.push_back(prompt);
      // Copied before the pop, which destroys the element that front() refers to.
      auto a = answers.front();
      answers.pop_front();
      return a;
    };
  }
};

TEST(TaskRun, FirstAnswerPassesUntrimmed) {
  Scripted s{{"\n{\"intent\":\"income\"}\n"}, {}};
  const auto out = fin_ai::task::run_with(spec("ask_route"), {{"input", "Q"}}, s.step());
  ASSERT_TRUE(out) << out.error().text();
  // The surrounding newlines pass the check and are kept in the result; nothing trims the text.
  EXPECT_EQ(out->text, "\n{\"intent\":\"income\"}\n");
  EXPECT_EQ(out->task, "ask_route");
  EXPECT_EQ(out->attempts, 1U);
  EXPECT_EQ(s.prompts, std::vector<std::string>{"Q"});
}

TEST(TaskRun, RejectionIsFedBackOnce) {
  Scripted s{{R"({"changes":[]})", R"({"changes":[{"kind":"spending","cents":5}]})"}, {}};
  const auto out = fin_ai::task::run_with(spec("whatif"), {{"input", "What if?"}}, s.step());
  ASSERT_TRUE(out);
  EXPECT_EQ(out->attempts, 2U);
  EXPECT_EQ(out->version, 3U);
  ASSERT_EQ(s.prompts.size(), 2U);
  // The second prompt is the first one in full, then the checker's message, so the step needs no
  // memory of the earlier call.
  EXPECT_EQ(s.prompts[1],
            "What if?\n\nYour previous answer was rejected: $.changes: fewer than 1 items\n"
            "Answer again with JSON that fixes this.");
}

TEST(TaskRun, TwoRejectionsEndTheRun) {
  Scripted s{{R"({"changes":[]})", "nope"}, {}};
  const auto out = fin_ai::task::run_with(spec("whatif"), {{"input", "x"}}, s.step());
  ASSERT_FALSE(out);
  // The error carries the last rejection only: "nope" is not JSON, and the earlier complaint about
  // too few items is gone.
  EXPECT_EQ(out.error().text().rfind(
                "invalid input: task whatif failed after 2 attempts: not valid JSON: ", 0),
            0U)
      << out.error().text();
}

TEST(TaskRun, StepErrorsAreNotRetried) {
  Scripted s{{tl::unexpected(Error::cancelled())}, {}};
  const auto out = fin_ai::task::run_with(spec("explain"), {{"input", "x"}}, s.step());
  ASSERT_FALSE(out);
  // The step's own error comes back unwrapped, without the "failed after 2 attempts" text that
  // rejected answers get.
  EXPECT_EQ(out.error().text(), "cancelled");
  EXPECT_EQ(s.prompts.size(), 1U);
}

TEST(TaskRun, MissingVariableStopsBeforeTheStep) {
  // The script is left empty because rendering fails first; a call to the step would have no
  // answer to take.
  Scripted s;
  const auto out = fin_ai::task::run_with(spec("explain"), {{"other", "x"}}, s.step());
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().text(), "invalid input: prompt variable \"input\" not provided");
  EXPECT_TRUE(s.prompts.empty());
}

}  // namespace
