// models.cpp: see models.hpp.
#include "models.hpp"

#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "build_info.hpp"
#include "dispatch.hpp"
#include "fin_ai/catalog.hpp"
#include "fin_ai/hardware.hpp"
#include "fin_ai/llama.hpp"
#include "fin_ai/manager.hpp"
#include "fin_ai/shared.hpp"
#include "fin_ai/task.hpp"
#include "fin_app/ai/ai_chain.hpp"
#include "fin_app/ai/model.hpp"
#include "fin_app/app.hpp"
#include "paths.hpp"

namespace marlow_desktop_lib {

namespace fs = std::filesystem;

// Connects the local model engine to the books' completer interface and looks after the model
// files it runs on. At start-up `setup` calls `migrate_models` before `attach_model`, so a model
// file moved into the shared folder can be found there in the same start. `recommended_engine`
// then goes from folder to catalog choice to installed file to server program, and wraps the
// worker in an engine and a completer. A step that finds nothing ends the search with a null
// completer, not an error.
tl::expected<std::string, std::string> EngineCompleter::complete(std::string_view input) {
  return complete_task("whatif", input);
}

tl::expected<std::string, std::string> EngineCompleter::complete_task(std::string_view task_id,
                                                                      std::string_view input) {
  // An unknown id gives a null spec, which must become an error before `run_task` dereferences it.
  const auto* spec = fin_ai::task::by_id(task_id);
  if (spec == nullptr) return tl::unexpected(fmt::format("unknown model task {}", task_id));
  auto output = engine_->run_task(*spec, {{"input", std::string(input)}});
  if (!output) return tl::unexpected(output.error().text());
  return std::move(output->text);
}

tl::expected<fs::path, std::string> models_dir() {
  const auto data = paths::data_folder(build::bundle_identifier);
  if (!data)
    return tl::unexpected(std::string("Marlow could not find its data folder on this computer."));
  // The parent drops the data folder's last component: for /d/maker/app the shared folder is
  // worked out from /d/maker.
  return fin_ai::shared::shared_models_dir(data->parent_path());
}

void migrate_models(const fs::path& data_folder) {
  const auto shared = models_dir();
  if (!shared) return;
  auto moved = fin_ai::shared::migrate_from(data_folder / "models", *shared);
  if (!moved) {
    std::fprintf(stderr, "could not move models to the shared folder: %s\n",
                 moved.error().text().c_str());
    return;
  }
  std::vector<std::string> finished;
  // Of "a.bin" and "b.bin.partial" only "a.bin" is registered as used; both have been moved by
  // then.
  for (auto& name : *moved)
    if (!name.ends_with(".partial")) finished.push_back(std::move(name));
  if (!finished.empty()) (void)fin_ai::shared::register_use(*shared, kModelUser, finished);
}

namespace {

std::shared_ptr<fin_app::model::Completer> recommended_engine() {
  const auto folder = models_dir();
  if (!folder) return nullptr;
  const auto catalog = fin_ai::catalog::Catalog::builtin();
  const auto status = fin_ai::manager::status(catalog, fin_ai::hardware::total_ram_gb(), *folder);
  if (!status) return nullptr;
  const auto file = fin_ai::manager::installed_path(catalog, status->id, *folder);
  if (!file) return nullptr;
  const auto program = fin_ai::llama::find_server_program();
  if (!program) return nullptr;
  (void)fin_ai::shared::register_use(*folder, kModelUser, {file->filename().string()});
  auto worker = fin_ai::worker::ModelWorker::spawn(
      std::make_unique<fin_ai::llama::LlamaCppBackend>(fin_ai::llama::Options{*file, *program}),
      std::chrono::seconds(600));
  return std::make_shared<EngineCompleter>(
      std::make_shared<const fin_ai::engine::Engine>(std::move(worker)));
}

}  // namespace

// The engine is looked up before the lock is taken, so the file and program searches don't hold up
// other users of the books.
void attach_model(Books& books) {
  auto engine = recommended_engine();
  fin_app::ai_chain::set_embedded_model(*books.lock(), std::move(engine));
}

void attach_model(shell::Shell& app) {
  if (const auto books = books_of(app)) attach_model(*books);
}

}  // namespace marlow_desktop_lib
