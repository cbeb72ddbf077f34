// fin_ai/task.hpp: the seven model tasks, prompt rendering, answer checking, and the run loop
// that asks a model at most twice, feeding the first rejection back into the second prompt.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "fin_ai/error.hpp"

namespace fin_ai::worker {
class ModelWorker;
}

namespace fin_ai::task {

// One task of the fixed table. Every template is "{{input}}".
struct TaskSpec {
  std::string_view id;
  std::string_view prompt_template;
  std::string_view schema;  // JSON Schema text, parsed afresh for every run
  std::uint32_t version;
  std::uint32_t max_tokens;  // cap on generated tokens for the local engine
  float temperature;         // sampling temperature for the local engine

  // The schema as JSON; InvalidInput "task {} schema is not JSON: {}" when it is not.
  [[nodiscard]] Result<nlohmann::json> schema_value() const;
};

// The seven tasks in table order: whatif, categorize, name_statement, explain,
// suggest_assumptions, ask_route, estimate_value.
std::span<const TaskSpec> all();
// The entry whose id equals `id` exactly, or nullptr.
const TaskSpec* by_id(std::string_view id);

// Prompt variables: (name, value) pairs; the first pair of a name counts.
using Vars = std::vector<std::pair<std::string, std::string>>;

// Fills every "{{ name }}" with its value, verbatim. InvalidInput "unclosed {{ in prompt
// template" or "prompt variable \"{}\" not provided".
[[nodiscard]] Result<std::string> render(std::string_view prompt_template, const Vars& vars);

// The parsed answer, or the rejection text fed back to the model ("not valid JSON: …", or the
// schema's first violation such as "$.month: above 12").
[[nodiscard]] tl::expected<nlohmann::json, std::string> check_output(const nlohmann::json& schema,
                                                                     std::string_view answer);

struct TaskOutput {
  std::string text;  // the passing answer, untrimmed
  std::string task;
  std::uint32_t attempts = 0;  // 1 or 2
  std::uint32_t version = 0;
};

// One attempt: the prompt in, the model's answer or an error out.
using Step = std::function<Result<std::string>(const std::string& prompt)>;

// The run loop over the caller's step: at most two attempts; a failing step ends the run with
// its error; two rejected answers give InvalidInput "task {} failed after 2 attempts: {}".
[[nodiscard]] Result<TaskOutput> run_with(const TaskSpec& spec, const Vars& vars, const Step& step);

// The same loop on the model worker, under the task's grammar: each attempt is one job of
// `priority`, and the calling thread waits as long as the worker takes. A worker that stops
// without replying gives Other "model worker stopped".
[[nodiscard]] Result<TaskOutput> run_blocking(const worker::ModelWorker& worker,
                                              const TaskSpec& spec, const Vars& vars,
                                              std::uint8_t priority);

// The second prompt: the first, then the rejection in fixed sentences.
std::string retry_prompt(std::string_view prompt, std::string_view rejection);

}  // namespace fin_ai::task
