// assistants.cpp: see assistants.hpp.
#include "assistants.hpp"

#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "fin_app/app_error.hpp"
#include "fin_app/assistants/assistant_page.hpp"
#include "fin_app/assistants/mcp_setup.hpp"
#include "fin_app/assistants/proposals.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"
#include "fin_log/log.hpp"
#include "paths.hpp"

namespace marlow_desktop_lib::assistants {

namespace {

namespace fs = std::filesystem;
namespace mcp = fin_app::mcp;

constexpr std::string_view kLogTarget = "marlow_desktop_lib::assistants";

// On Linux this link names the running executable itself, however it was started, so no argument
// or search path is involved. The text is made valid UTF-8 because it ends up in JSON.
tl::expected<std::string, std::string> program_path() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return tl::unexpected(error.message());
  return fin_core::text::valid_utf8(exe.string());
}

// The file's text; none when it is missing or cannot be read. Claude Desktop's settings file,
// which may be a link (kept with the person's other settings).
std::optional<std::string> read_text(const fs::path& file) {
  // With SIZE_MAX as the limit no file is refused for its size, so the message for that case can
  // stay empty.
  auto text = fin_core::file_io::read_file_through_links(file, SIZE_MAX, "");
  if (!text) return std::nullopt;
  return std::move(*text);
}

// Keeps the error's kind beside its text. Refusals built from a plain string elsewhere in this
// file carry the text alone.
shell::Refusal refused(const fin_app::AppError& error) {
  return shell::Refusal(error.text(), error.kind());
}

// change gets the App under the lock and must return the access state as it stands afterwards.
// That state then becomes the page, so the caller sees the effect of its change in the same reply.
template <class Change>
Reply<AssistantsPage> changed_then_page(Books& books, Change change) {
  // The lambda is called on the spot to bound the lock: the handle is destroyed when it returns,
  // before page() reads files. Moving the lock out to the function's scope would hold up other
  // commands during that reading.
  auto access = [&]() -> fin_app::Result<mcp::AssistantAccess> {
    auto app = books.lock();
    return change(*app);
  }();
  if (!access) return tl::unexpected(refused(access.error()));
  return page(std::move(*access));
}

}  // namespace

fin_core::json::OrderedJson to_json(const AssistantsPage& page) {
  return {{"access", mcp::to_json(page.access)}, {"setup", mcp::to_json(page.setup)}};
}

std::optional<fs::path> claude_path() {
  const auto folder = paths::config_folder("Claude");
  if (!folder) return std::nullopt;
  return *folder / "claude_desktop_config.json";
}

fs::path backup_path(const fs::path& settings) {
  fs::path backup = settings;
  backup += ".marlow-backup";
  return backup;
}

// Only an unknown program path refuses the page. A missing settings path or an unread file is
// passed to assistant_setup as no value, so the access state can still be shown.
Reply<AssistantsPage> page(mcp::AssistantAccess access) {
  auto program = program_path();
  if (!program) return tl::unexpected(shell::Refusal(std::move(program.error())));
  const auto settings = claude_path();
  std::optional<std::string> text;
  if (settings) text = read_text(*settings);
  std::optional<std::string> shown_path;
  if (settings) shown_path = fin_core::text::valid_utf8(settings->string());
  return AssistantsPage{std::move(access),
                        mcp::assistant_setup(*program, std::move(shown_path), text)};
}

Reply<AssistantsPage> assistants_page(Books& books) {
  auto access = books.read([](const fin_app::App& app) { return mcp::assistant_access(app); });
  if (!access) return tl::unexpected(refused(access.error()));
  return page(std::move(*access));
}

Reply<AssistantsPage> set_assistant_access(Books& books, bool on) {
  return changed_then_page(books,
                           [on](fin_app::App& app) { return mcp::set_assistant_access(app, on); });
}

Reply<AssistantsPage> set_assistant_suggestions(Books& books, bool on) {
  return changed_then_page(books, [on](fin_app::App& app) -> fin_app::Result<mcp::AssistantAccess> {
    // MARLOW_TRY leaves the lambda on an error, so the state below is read only after a successful
    // change, and under the same hold of the lock.
    MARLOW_TRY(fin_app::proposals::set_suggestions_allowed(app, on));
    return mcp::assistant_access(app);
  });
}

// id is only a view, captured by reference. That holds because changed_then_page runs the lambda
// before it returns.
Reply<AssistantsPage> decide_suggestion(Books& books, std::string_view id, bool approve) {
  return changed_then_page(books, [&](fin_app::App& app) -> fin_app::Result<mcp::AssistantAccess> {
    if (approve) {
      MARLOW_TRY(fin_app::proposals::approve_proposal(app, id));
    } else {
      MARLOW_TRY(fin_app::proposals::decline_proposal(app, id));
    }
    return mcp::assistant_access(app);
  });
}

Reply<AssistantsPage> clear_assistant_log(Books& books) {
  return changed_then_page(books, [](fin_app::App& app) { return mcp::clear_assistant_log(app); });
}

// Answers the count alone and does not go through page(), so it touches neither the program's link
// nor Claude Desktop's settings file.
Reply<std::uint64_t> pending_suggestions(Books& books) {
  auto pending = books.read(
      [](const fin_app::App& app) { return fin_app::proposals::pending_proposals(app); });
  if (!pending) return tl::unexpected(refused(pending.error()));
  return static_cast<std::uint64_t>(pending->size());
}

Reply<AssistantsPage> add_to_claude_desktop(Books& books) {
  const auto settings = claude_path();
  if (!settings)
    return tl::unexpected(
        shell::Refusal("Marlow could not find where Claude Desktop keeps its settings."));
  auto program = program_path();
  if (!program) return tl::unexpected(shell::Refusal(std::move(program.error())));
  const auto old_text = read_text(*settings);
  // The new text is worked out before anything on disk changes. If the old settings cannot be
  // extended, the command ends here with no folder made and no file written.
  auto new_text = mcp::add_to_claude_config(old_text, *program);
  if (!new_text) return tl::unexpected(shell::Refusal(std::move(new_text.error())));

  // Claude Desktop's own folder, where a link is the custom.
  const auto folder = fin_core::file_io::open_chosen_folder(settings->parent_path(), true);
  if (!folder)
    return tl::unexpected(
        shell::Refusal(fmt::format("Could not create {}: {}", settings->parent_path().string(),
                                   fin_core::file_io::errno_text(folder.error()))));
  // Both files are written by bare name into the one folder opened above, so the copy and the new
  // settings land side by side.
  const auto write = [&](const fs::path& file, std::string_view text) {
    return fin_core::write_file_at(folder->get(), file.filename().string(), text, {})
        .map_error([](const std::error_code& e) { return e.message(); });
  };
  // The copy comes first, and a failure to write it returns before the settings are touched. With
  // no old text there is nothing to keep.
  if (old_text) {
    if (auto kept = write(backup_path(*settings), *old_text); !kept)
      return tl::unexpected(shell::Refusal(
          fmt::format("Could not keep a copy of the old settings: {}", kept.error())));
  }
  if (auto written = write(*settings, *new_text); !written)
    return tl::unexpected(
        shell::Refusal(fmt::format("Could not write {}: {}", settings->string(), written.error())));
  fin_log::info(kLogTarget, "Added Marlow to Claude Desktop settings");
  // The page is built afresh, so it reads the settings file back from disk and shows the result of
  // the write.
  return assistants_page(books);
}

}  // namespace marlow_desktop_lib::assistants
