// ipc.hpp: what the shell hands the command handler, and how an answer travels back.
//
// The page calls `invoke(name, args)`; the shell delivers the name and the raw JSON text of the
// arguments to the one registered handler together with a `Responder`, the call's answer
// channel. The handler either answers (now, or later from a worker) and returns true, or returns
// false for a name it does not know, which the shell answers with "Command {} not found".
#pragma once
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace marlow_desktop_lib::shell {

// A command's refusal: the message for the user, which the page shows unchanged, and the kind of
// refusal the page may branch on ("no_date_column"; empty when the refusal has none). Compared
// with and added to text as its message.
struct Refusal {
  Refusal(std::string text) : message(std::move(text)) {}  // NOLINT(google-explicit-constructor)
  Refusal(const char* text) : message(text) {}             // NOLINT(google-explicit-constructor)
  Refusal(std::string text, std::string of_kind)
      : message(std::move(text)), kind(std::move(of_kind)) {}

  friend bool operator==(const Refusal& refusal, std::string_view text) {
    return refusal.message == text;
  }
  friend std::string operator+(std::string_view prefix, const Refusal& refusal) {
    return std::string(prefix) + refusal.message;
  }
  friend std::ostream& operator<<(std::ostream& out, const Refusal& refusal) {
    return out << refusal.message;
  }

  std::string message;
  std::string kind;
};

// A command's answer: its value as JSON text (written by the command's own writer; "null" for an
// empty result), or its refusal.
using IpcReply = tl::expected<std::string, Refusal>;

// A long answer's JSON text as written, in blocks of about `kBlockBytes` each, so that no one
// buffer grows to hold it (and, while it grows, hold it twice).
class AnswerText {
 public:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  // The block to append to; `next` after each whole piece.
  std::string& tail();
  // Starts a new block once the last one is full.
  void next();
  std::size_t size() const { return size_ + (blocks_.empty() ? 0 : blocks_.back().size()); }
  // The blocks in order; the text is left empty.
  std::vector<std::string> take();

 private:
  std::vector<std::string> blocks_;
  std::size_t size_ = 0;  // of the blocks before the last
};

// The answer channel of one call; copies share it. The first answer counts and later ones are
// ignored. When the last copy goes away unanswered, the call is rejected with
// `unanswered_message`. Any thread may answer.
class Responder {
 public:
  void resolve(std::string json_value) const { answer(IpcReply(std::move(json_value))); }
  void reject(Refusal refusal) const { answer(tl::unexpected(std::move(refusal))); }
  void answer(IpcReply reply) const;
  // A value's JSON text in blocks: sent block by block where the channel can, else joined.
  void answer_text(AnswerText text) const;

  // A channel and the future that its answer fills.
  static std::pair<Responder, std::future<IpcReply>> make();
  // A channel whose answer is handed to `deliver`, exactly once, on the thread that answers
  // (or that drops the last copy unanswered).
  static Responder make(std::function<void(IpcReply)> deliver);
  // As above; a value answered in blocks goes to `deliver_blocks` instead, as they are.
  static Responder make(std::function<void(IpcReply)> deliver,
                        std::function<void(std::vector<std::string>)> deliver_blocks);

 private:
  struct State;
  explicit Responder(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

inline constexpr std::string_view unanswered_message = "The command ended without an answer.";

// What a request carries besides its name. Usually the JSON arguments as sent ("{}" for an empty
// body). A file may instead travel raw: its bytes fill the parameter `bytes`, and `json` holds
// the other arguments, or is empty when the request named none.
struct IpcArgs {
  IpcArgs(std::string json_text) : json(std::move(json_text)) {}
  IpcArgs(const char* json_text) : json(json_text) {}
  IpcArgs(std::string json_text, std::vector<std::uint8_t> file)
      : json(std::move(json_text)), bytes(std::move(file)) {}

  std::string json;
  std::optional<std::vector<std::uint8_t>> bytes;
};

// The one entry point of every page request: command name, arguments, and the answer channel. True:
// handled (answered, or a task that will answer was started). False: not a command; the responder
// must be left unused.
using InvokeHandler =
    std::function<bool(std::string_view command, IpcArgs args, Responder responder)>;

// "Command {} not found".
std::string not_found_message(std::string_view command);

// The body the page receives: {"ok":true,"value":…} or {"ok":false,"error":"…"}, with
// "kind":"…" after the error when the refusal has one.
std::string answer_json(const IpcReply& reply);

}  // namespace marlow_desktop_lib::shell
