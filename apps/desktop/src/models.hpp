// models.hpp: the model engine on this computer: the completer over the model worker, the shared
// models folder, moving older model files into it, and attaching the recommended model.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "fin_ai/engine.hpp"
#include "fin_app/ai/model.hpp"
#include "lib.hpp"
#include "shell/shell.hpp"

namespace marlow_desktop_lib {

// Runs the seven model tasks on the embedded engine.
class EngineCompleter final : public fin_app::model::Completer {
 public:
  explicit EngineCompleter(std::shared_ptr<const fin_ai::engine::Engine> engine)
      : engine_(std::move(engine)) {}
  tl::expected<std::string, std::string> complete(std::string_view input) override;
  tl::expected<std::string, std::string> complete_task(std::string_view task_id,
                                                       std::string_view input) override;

 private:
  std::shared_ptr<const fin_ai::engine::Engine> engine_;
};

// The tag of this program's use marker in the shared folder.
inline constexpr std::string_view kModelUser = "marlow";

// `$XDG_DATA_HOME` (else ~/.local/share) / the maker's folder / "models". Creates nothing.
[[nodiscard]] tl::expected<std::filesystem::path, std::string> models_dir();

// Moves model files from the data folder's "models" into the shared folder and records this
// program's use of the finished ones. Never fails; a failed move is written to stderr.
void migrate_models(const std::filesystem::path& data_folder);

// Attaches the recommended model when its file is installed and llama-server is on PATH, else
// none, and rebuilds the books' completer chain. Never fails.
void attach_model(shell::Shell& app);
void attach_model(Books& books);

}  // namespace marlow_desktop_lib
