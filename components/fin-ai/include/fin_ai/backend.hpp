// fin_ai/backend.hpp: the local model runtime that the model worker owns, and one job for it.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fin_ai/error.hpp"

namespace fin_ai::backend {

struct GenerateRequest {
  std::string prompt;                  // the whole prompt
  std::optional<std::string> grammar;  // GBNF whose rule "root" the reply must match
  std::uint32_t max_tokens = 0;
  float temperature = 0.0F;  // 0 or less: always the most likely token
};

// Receives each newly decoded piece of a reply, in order.
using OnToken = std::function<void(std::string_view piece)>;

// Used by the worker thread only, one call at a time.
class LlmBackend {
 public:
  virtual ~LlmBackend() = default;
  // Loads the model the backend was built for; nothing when one is loaded.
  [[nodiscard]] virtual Result<void> load() = 0;
  // Frees the loaded model, if any.
  virtual void unload() = 0;
  // Runs one request on the loaded model. `cancel` is read between pieces; a set flag ends the
  // job with Cancelled. The pieces given to `on_token` make up the returned text.
  [[nodiscard]] virtual Result<std::string> generate(const GenerateRequest& request,
                                                     const std::atomic<bool>& cancel,
                                                     const OnToken& on_token) = 0;
  virtual bool is_loaded() const = 0;
};

}  // namespace fin_ai::backend
