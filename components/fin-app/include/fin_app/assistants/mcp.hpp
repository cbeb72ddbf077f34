// fin_app/assistants/mcp.hpp: the assistant server: Model Context Protocol over standard input and
// output, newline-delimited JSON-RPC 2.0, one answer line per request line.
//
// The protocol layer (`respond`, the read loop, the prompts, the argument readers), the tool
// catalogue (`tools`) and the dispatcher (`dispatch`: the access switch, the families, the call
// log). Every object written has its members in ascending key order (`Json`), one compact line
// per answer.
//
// A tool family is a list of tool entries and a runner that claims its names; the families run
// in a fixed order: the base tools here, the books and tax tools (mcp_tools.hpp), the planning
// tools (mcp_plan.hpp), then the suggestion tools.
#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "fin_app/app_error.hpp"
#include "fin_app/assistants/assistant_access.hpp"
#include "fin_core/json.hpp"
#include "fin_core/json_answer.hpp"
#include "fin_db/sides.hpp"

namespace fin_app {
class App;
}

namespace fin_app::mcp {

using Json = fin_core::json::Json;

// A tool's answer: its value, or the message for the person.
using ToolResult = Result<Json>;
// A family's answer: none when the name is none of its tools.
using Outcome = std::optional<ToolResult>;
// (tool name, arguments) to the tool's answer.
using ToolHandler = std::function<ToolResult(std::string_view name, const Json& arguments)>;
// One request line to its answer line, or none.
using LineHandler = std::function<std::optional<std::string>(std::string_view line)>;

// A tool family: its entries in catalogue order, and its runner.
struct Family {
  Json (*list)();
  Outcome (*call)(App& app, std::string_view name, const Json& arguments);
};

inline constexpr std::string_view kDefaultProtocol = "2025-11-25";
inline constexpr std::string_view kAccessOff =
    "Assistant access is off in Marlow. To let this assistant read your Marlow data, open "
    "Marlow, go to Settings, Assistants, and turn on \"Let AI assistants read my Marlow data\".";

// ---- The protocol ----

// The answer line for one request line, or none (a blank line, a request without an id).
std::optional<std::string> respond(std::string_view line, const ToolHandler& tool);
std::string reply(const Json& id, const Json& result);
std::string error(const Json& id, int code, std::string_view message);

// A request line longer than this is answered "Parse error" without being kept: the rest of it
// is read past up to its line feed.
inline constexpr std::size_t kMaxLineBytes = std::size_t{4} << 20;
// Arrays and objects nested deeper than this make a line "Parse error".
inline constexpr int kMaxDepth = 64;

// Reads lines until the input ends (success) or a read, write or flush fails (that error). Blank
// lines are skipped; a line that is not UTF-8, or longer than kMaxLineBytes, is answered
// "Parse error" and the next one is read; each answer is written and flushed before the next
// line is read.
[[nodiscard]] tl::expected<void, std::string> serve_with(std::istream& in, std::ostream& out,
                                                         const LineHandler& handle);
// The real server. A call is logged as it is answered unless the desktop program is writing
// then; such entries are logged with a later call, or when the input ends, so that no answer
// waits for the desktop's changes.
[[nodiscard]] tl::expected<void, std::string> serve(std::istream& in, std::ostream& out, App& app);
// The server without a store: the same tools listed, every call answered with `reason`.
[[nodiscard]] tl::expected<void, std::string> serve_unavailable(std::istream& in, std::ostream& out,
                                                                std::string_view reason);
std::optional<std::string> handle(App& app, std::string_view line);
// As above, keeping in `unlogged` the calls not logged yet (see `serve`).
std::optional<std::string> handle(App& app, std::string_view line,
                                  std::vector<assistant_access::LogEntry>& unlogged);
std::optional<std::string> handle_unavailable(std::string_view reason, std::string_view line);

// ---- The catalogue and the dispatcher ----

// Every tool entry in catalogue order: base, books and tax, planning (each with the read-only
// annotations), then the suggestion tools as their family gives them.
Json tools();
// The real server's tool handler: the access switch first (off: `kAccessOff`, nothing read,
// nothing logged), then `call`, then one call-log entry.
ToolResult dispatch(App& app, std::string_view name, const Json& arguments);
// As above; the entry, with any earlier ones in `unlogged`, is logged only when no other program
// is writing, else kept there.
ToolResult dispatch(App& app, std::string_view name, const Json& arguments,
                    std::vector<assistant_access::LogEntry>& unlogged);
// One named tool through the families; "Unknown tool \"{}\"." when none claims the name.
ToolResult call(App& app, std::string_view name, const Json& arguments);

// The 15 base tools' entries, without annotations.
Json base_tools();
// {"type": "object", "properties": properties, "required": required}.
Json schema(Json properties, std::initializer_list<std::string_view> required = {});
// {"name", "description", "inputSchema"}.
Json entry(std::string_view name, std::string_view description, Json input_schema);

// ---- Where the data is ----

using Environment = std::function<std::optional<std::string>(std::string_view name)>;
// The data folder for the operating system "windows", "macos" or any other (the XDG rule,
// an absolute XDG_DATA_HOME else ~/.local/share):
// the base folder joined with `folder`; none when the variables give no base.
std::optional<std::filesystem::path> data_dir(std::string_view os, const Environment& env,
                                              std::string_view folder);

// ---- Argument readers of the tool families ----

// The member when it is a JSON string, else "Missing text argument \"{key}\".".
Result<std::string> text(const Json& arguments, std::string_view key);
// Any JSON number, else "Missing number argument \"{key}\".".
Result<double> number(const Json& arguments, std::string_view key);
// The member "side" when a string neither empty nor "all"; none means both sides.
std::optional<std::string> side(const Json& arguments);
// `side` read as the books read a side: "personal" or "business" in any letter case, else
// "Unknown side {}.".
Result<std::optional<fin_db::sides::Side>> side_of(const Json& arguments);
// The member, or none when absent or when the arguments are not an object.
const Json* member(const Json& arguments, std::string_view key);
// A JSON integer in the signed 64-bit range (no fraction part, not even .0).
std::optional<std::int64_t> whole(const Json* value);
// `whole`, else "Missing number argument \"{key}\".".
Result<std::int64_t> whole_number(const Json& arguments, std::string_view key);
// `whole_number` whose value also fits 32 bits (a year, an age).
Result<std::int32_t> whole_32(const Json& arguments, std::string_view key);

// A record as its JSON value; the writer's error text when it cannot be written.
template <class T>
ToolResult ser(const T& record) {
  try {
    return Json(fin_core::json::answer_of(record));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
// An operation's result as a tool's.
template <class T>
ToolResult ser(const Result<T>& result) {
  if (!result) return fail(result.error());
  return ser(*result);
}
template <class T>
ToolResult ser(const tl::expected<T, std::string>& result) {
  if (!result) return fail(result.error());
  return ser(*result);
}

}  // namespace fin_app::mcp
