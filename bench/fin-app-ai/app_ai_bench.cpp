// The completer chain's own cost on every model call, with engines that answer at once: a cloud
// call through the router (minimising a 60,000-byte prompt with four household names, restoring
// the reply, logging the call), and a local call through the activity log once it holds 200
// entries. Both run under the application lock.
#include <benchmark/benchmark.h>

#include "fin_app/ai/activity.hpp"
#include "fin_app/ai/model.hpp"
#include "fin_app/ai/ospreyai.hpp"

namespace {

class EchoCloud final : public fin_app::ospreyai::CloudBackend {
 public:
  tl::expected<std::string, fin_app::ospreyai::CloudFailure> complete_task(
      std::string_view, std::string_view prompt) override {
    return "Person A and Person B: " + std::string(prompt.substr(0, 200));
  }
};

class EchoLocal final : public fin_app::model::Completer {
 public:
  tl::expected<std::string, std::string> complete(std::string_view input) override {
    return complete_task("whatif", input);
  }
  tl::expected<std::string, std::string> complete_task(std::string_view,
                                                       std::string_view input) override {
    return std::string(input.substr(0, 200));
  }
};

std::string big_prompt() {
  const char* lines[] = {
      "WHOLE FOODS MARKET # AUSTIN TX -84.21\n",
      "Transfer to Ann Smith # -500.00\n",
      "ZELLE FROM BOB SMITH-JONES ref # +250.00\n",
      "Payment thanks, mail ann@example.com\n",
      "Carol's allowance, Dave paid $1,234.56 on card ending 9876\n",
  };
  std::string out;
  for (std::size_t i = 0; out.size() < 60'000; ++i) out += lines[i % 5];
  out.resize(60'000);
  return out;
}

void BM_CloudCallThroughTheRouter(benchmark::State& state) {
  fin_app::ospreyai::RouterShared shared;
  shared.set_names({"Ann Smith", "Bob Smith-Jones", "Carol Smith", "Dave"});
  fin_app::ospreyai::Router router({{"assistant", "categorize", "explain"},
                                    std::make_shared<EchoCloud>(),
                                    shared,
                                    {},
                                    std::make_shared<EchoLocal>(),
                                    true});
  const std::string prompt = big_prompt();
  for (auto _ : state) benchmark::DoNotOptimize(router.complete_task("explain", prompt));
}
BENCHMARK(BM_CloudCallThroughTheRouter)->Unit(benchmark::kMillisecond);

void BM_LocalCallThroughTheLog(benchmark::State& state) {
  fin_app::activity::ActivityLog log;
  fin_app::activity::Logged logged(std::make_shared<EchoLocal>(), log);
  const std::string prompt(2'000, 'a');
  for (int i = 0; i < 200; ++i) (void)logged.complete_task("categorize", prompt);
  for (auto _ : state) benchmark::DoNotOptimize(logged.complete_task("categorize", prompt));
}
BENCHMARK(BM_LocalCallThroughTheLog)->Unit(benchmark::kMicrosecond);

}  // namespace
