// task.cpp: task lookup, prompt rendering, answer checking and the two-attempt run loop.
#include "fin_ai/task.hpp"

#include <fmt/format.h>

#include "fin_ai/grammar.hpp"
#include "fin_ai/validate.hpp"
#include "fin_ai/worker.hpp"
#include "fin_core/text.hpp"
#include "json_fault.hpp"

namespace fin_ai::task {

using nlohmann::json;

// Takes a task from its prompt template to a JSON answer that meets the task's schema. run_with
// and run_blocking parse the schema and pass it to run_loop, which renders the prompt, calls a
// Step for the answer and lets check_output judge it. A rejected answer is asked for again with
// the reason added, while a failed Step ends the loop at once. run_with accepts any Step;
// run_blocking makes one that queues the prompt on the model worker with a grammar built from the
// same schema.
constexpr std::uint32_t max_attempts = 2;

const TaskSpec* by_id(std::string_view id) {
  for (const auto& spec : all()) {
    if (spec.id == id) return &spec;
  }
  return nullptr;
}

Result<json> TaskSpec::schema_value() const {
  try {
    return json::parse(schema);
  } catch (const json::exception& e) {
    return tl::unexpected(
        Error::invalid_input(fmt::format("task {} schema is not JSON: {}", id, json_fault(e))));
  }
}

// With name set to Ann, `Hi {{ name }}!` becomes `Hi Ann!`. Values go straight to `out` and are
// never scanned again, so braces inside a user's text stay as they are.
Result<std::string> render(std::string_view tmpl, const Vars& vars) {
  std::string out;
  std::string_view rest = tmpl;
  while (true) {
    const auto open = rest.find("{{");
    if (open == std::string_view::npos) {
      out.append(rest);
      return out;
    }
    out.append(rest.substr(0, open));
    const auto close = rest.find("}}", open + 2);
    if (close == std::string_view::npos) {
      return tl::unexpected(Error::invalid_input("unclosed {{ in prompt template"));
    }
    const std::string name = fin_core::text::trim(rest.substr(open + 2, close - open - 2));
    const std::pair<std::string, std::string>* found = nullptr;
    // The first entry wins when a name occurs twice.
    for (const auto& var : vars) {
      if (var.first == name) {
        found = &var;
        break;
      }
    }
    if (found == nullptr) {
      return tl::unexpected(
          Error::invalid_input(fmt::format("prompt variable \"{}\" not provided", name)));
    }
    out.append(found->second);
    // `close` counts from the start of `rest`, so this drops everything up to and including the
    // closing braces.
    rest.remove_prefix(close + 2);
  }
}

tl::expected<json, std::string> check_output(const json& schema, std::string_view answer) {
  json value;
  try {
    value = json::parse(fin_core::text::trim_view(answer));
  } catch (const json::exception& e) {
    return tl::unexpected("not valid JSON: " + json_fault(e));
  }
  // A returned text is the fault, so no value means the answer passed. `$` stands for the whole
  // answer and begins every path in the message.
  if (auto bad = validate::check(schema, value, "$")) return tl::unexpected(std::move(*bad));
  return value;
}

std::string retry_prompt(std::string_view prompt, std::string_view rejection) {
  return fmt::format(
      "{}\n\nYour previous answer was rejected: {}\nAnswer again with JSON that fixes this.",
      prompt, rejection);
}

namespace {

// The loop once the schema is parsed; `step` runs one attempt.
Result<TaskOutput> run_loop(const TaskSpec& spec, const json& schema, const Vars& vars,
                            const Step& step) {
  auto prompt = render(spec.prompt_template, vars);
  if (!prompt) return tl::unexpected(prompt.error());
  std::string current = *prompt;
  std::string rejection;
  for (std::uint32_t attempt = 1; attempt <= max_attempts; ++attempt) {
    auto answer = step(current);
    if (!answer) return tl::unexpected(answer.error());
    auto checked = check_output(schema, *answer);
    if (checked) {
      // The caller gets the model's own text, not the parsed value written out again.
      return TaskOutput{std::move(*answer), std::string(spec.id), attempt, spec.version};
    }
    rejection = std::move(checked.error());
    // Built from the first prompt, not from `current`, so rejections don't pile up.
    current = retry_prompt(*prompt, rejection);
  }
  return tl::unexpected(Error::invalid_input(
      fmt::format("task {} failed after {} attempts: {}", spec.id, max_attempts, rejection)));
}

}  // namespace

Result<TaskOutput> run_with(const TaskSpec& spec, const Vars& vars, const Step& step) {
  auto schema = spec.schema_value();
  if (!schema) return tl::unexpected(schema.error());
  return run_loop(spec, *schema, vars, step);
}

Result<TaskOutput> run_blocking(const worker::ModelWorker& worker, const TaskSpec& spec,
                                const Vars& vars, std::uint8_t priority) {
  auto schema = spec.schema_value();
  if (!schema) return tl::unexpected(schema.error());
  auto grammar = grammar::json_schema_to_gbnf(*schema);
  if (!grammar) return tl::unexpected(grammar.error());
  const Step on_worker = [&](const std::string& prompt) -> Result<std::string> {
    // The grammar is copied, not moved, because a second attempt needs it again.
    backend::GenerateRequest request{prompt, *grammar, spec.max_tokens, spec.temperature};
    auto job = worker.submit(priority, std::move(request), nullptr);
    return job.wait();
  };
  return run_loop(spec, *schema, vars, on_worker);
}

}  // namespace fin_ai::task
