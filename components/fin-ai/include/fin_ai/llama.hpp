// fin_ai/llama.hpp: the local model through llama.cpp's own server program, `llama-server`,
// which the backend starts itself (no shell) on 127.0.0.1 at a free port with a key made for
// that start. Loading starts the program; unloading stops it; it also dies with this process.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fin_ai/backend.hpp"

namespace fin_ai::llama {

struct Options {
  std::filesystem::path model;           // the GGUF file
  std::filesystem::path server_program;  // llama-server
  bool use_chat_template = true;
  std::chrono::milliseconds ready_limit{120'000};  // for GET /health to answer 200
  std::chrono::milliseconds read_limit{60'000};    // for every read from the server
};

class LlamaCppBackend final : public backend::LlmBackend {
 public:
  explicit LlamaCppBackend(Options options) : options_(std::move(options)) {}
  ~LlamaCppBackend() override;
  LlamaCppBackend(const LlamaCppBackend&) = delete;
  LlamaCppBackend& operator=(const LlamaCppBackend&) = delete;

  // NotFound "model file {}" for a missing file; Other "llama.cpp: load model: {}" when the
  // header is damaged or the program does not start and answer.
  [[nodiscard]] Result<void> load() override;
  void unload() override;
  // Chat template, token count (the window is checked before anything is generated), then one
  // streamed completion under the grammar. A read that waits 60 s ends the job with Other
  // "llama.cpp: decode: the server stopped answering" and stops the program.
  [[nodiscard]] Result<std::string> generate(const backend::GenerateRequest& request,
                                             const std::atomic<bool>& cancel,
                                             const backend::OnToken& on_token) override;
  bool is_loaded() const override { return pid_ > 0; }

 private:
  struct Answer {
    int status = 0;
    std::string body;
  };
  [[nodiscard]] Result<Answer> call(std::string_view path, const std::string& body,
                                    const std::atomic<bool>* cancel,
                                    const backend::OnToken* on_stream);
  [[nodiscard]] Result<void> wait_until_ready();
  // After a failed exchange: forget a program that has exited, so the next job starts it again.
  void reap_if_exited();

  Options options_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::string key_;
  std::uint32_t window_ = 0;
};

// Other "llama.cpp: {step}: {reason}".
Error other(std::string_view step, std::string_view reason);

// MARLOW_GPU_LAYERS: unsigned decimal with an optional "+"; 999 when unset or unreadable.
std::uint32_t gpu_layers();
// MARLOW_THREADS: decimal with an optional sign, taken from 1 up; else the processors this
// program may use, or 4.
unsigned threads();
// The trained context length held to 512..8192.
std::uint32_t window_for(std::uint64_t trained_context);

// The model's training context length from the GGUF header ("{architecture}.context_length").
// The header is read within fixed bounds; a damaged one is an error text.
[[nodiscard]] tl::expected<std::uint64_t, std::string> gguf_context_length(
    const std::filesystem::path& model);

// llama-server on PATH, if any.
std::optional<std::filesystem::path> find_server_program();

}  // namespace fin_ai::llama
