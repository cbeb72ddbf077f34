// fin_app/model.hpp: the interface of a model completer (the local model, the cloud, or the
// router in front of them). Implemented by the AI engine and by tests.
#pragma once
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_app::model {

class Completer {
 public:
  virtual ~Completer() = default;
  // The answer text, or the failure's text.
  virtual tl::expected<std::string, std::string> complete(std::string_view input) = 0;
  // Runs one named model task ("whatif", "categorize", ...) on the input.
  virtual tl::expected<std::string, std::string> complete_task(std::string_view task_id,
                                                               std::string_view input) = 0;
};

}  // namespace fin_app::model
