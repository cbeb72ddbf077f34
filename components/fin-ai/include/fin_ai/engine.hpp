// fin_ai/engine.hpp: the embedded model engine: model tasks run on the model worker.
#pragma once
#include "fin_ai/task.hpp"
#include "fin_ai/worker.hpp"

namespace fin_ai::engine {

class Engine {
 public:
  explicit Engine(worker::ModelWorker worker) : worker_(std::move(worker)) {}
  // run_blocking on the engine's worker with priority 1.
  [[nodiscard]] Result<task::TaskOutput> run_task(const task::TaskSpec& spec,
                                                  const task::Vars& vars) const {
    return task::run_blocking(worker_, spec, vars, 1);
  }

 private:
  worker::ModelWorker worker_;
};

}  // namespace fin_ai::engine
