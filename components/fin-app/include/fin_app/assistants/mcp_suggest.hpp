// fin_app/assistants/mcp_suggest.hpp: the assistant server's seven tools for suggesting changes and
// learning what became of them. A suggestion changes nothing: it is stored pending until the
// person decides on the Assistants page.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::mcp_suggest {

using Json = fin_core::json::Json;

// The seven tool entries {name, description, inputSchema, annotations}, in catalogue order.
Json list();
// None when `name` is none of the seven; else the tool's result or its message.
std::optional<Result<Json>> call(App& app, std::string_view name, const Json& args);
// A JSON string argument; anything else "Missing text argument \"{key}\".". Empty is accepted.
Result<std::string> text(const Json& args, std::string_view key);

}  // namespace fin_app::mcp_suggest
