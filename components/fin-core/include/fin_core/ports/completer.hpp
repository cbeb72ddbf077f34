// fin_core/ports/completer.hpp: the one interface through which features reach a language
// model: the desktop's embedded engine, the person's own model server, the cloud router or the
// activity-log wrapper in front of them. Implementors are shared and called from any thread.
#pragma once
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_core::ports {

class Completer {
 public:
  virtual ~Completer() = default;
  // The same as `complete_task` of "whatif".
  [[nodiscard]] virtual tl::expected<std::string, std::string> complete(std::string_view input) = 0;
  // The reply to one named model task ("categorize", "name_statement", ...), or the failure's
  // text for the person.
  [[nodiscard]] virtual tl::expected<std::string, std::string> complete_task(
      std::string_view task_id, std::string_view input) = 0;
};

}  // namespace fin_core::ports
