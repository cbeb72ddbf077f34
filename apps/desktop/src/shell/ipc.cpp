// ipc.cpp: the answer channel and the answer's JSON form.
#include "shell/ipc.hpp"

#include <atomic>
#include <utility>

#include <fmt/format.h>

#include "fin_core/json.hpp"

namespace marlow_desktop_lib::shell {

// Holds the one answer that a call may get and sends it to whoever waits. Copies of a Responder
// share this state, and the first to flip `answered` delivers, whether through answer, answer_text
// or the destructor. AnswerText gathers long values in blocks, and answer_json turns a reply into
// the body for the page.
struct Responder::State {
  std::function<void(IpcReply)> deliver;
  std::function<void(std::vector<std::string>)> deliver_blocks;  // may be empty
  std::atomic<bool> answered{false};

  ~State() {
    // Runs on the thread that drops the last copy. deliver must not throw here, since an exception
    // leaving a destructor ends the program.
    if (!answered.exchange(true)) deliver(tl::unexpected(std::string(unanswered_message)));
  }
};

void Responder::answer(IpcReply reply) const {
  // exchange makes test and set one step, so of two threads answering together only one delivers.
  // A moved-from Responder has no state and does nothing.
  if (!state_ || state_->answered.exchange(true)) return;
  state_->deliver(std::move(reply));
}

void Responder::answer_text(AnswerText text) const {
  if (!state_ || state_->answered.exchange(true)) return;
  auto blocks = text.take();
  if (state_->deliver_blocks) return state_->deliver_blocks(std::move(blocks));
  std::string joined;
  for (auto& block : blocks) {
    joined += block;
    // Releases each block once it is copied, so the blocks and the joined text don't both stay
    // whole in memory.
    block = std::string();
  }
  state_->deliver(std::move(joined));
}

std::string& AnswerText::tail() {
  if (blocks_.empty()) {
    blocks_.emplace_back();
    // Reserves a sixteenth beyond the limit, 1,114,112 bytes for 1,048,576, so a last piece that
    // overshoots a little needs no reallocation.
    blocks_.back().reserve(kBlockBytes + (kBlockBytes >> 4));
  }
  return blocks_.back();
}

void AnswerText::next() {
  // Blocks are split only between pieces: one at 1,048,575 bytes still takes the whole next piece.
  if (blocks_.empty() || blocks_.back().size() < kBlockBytes) return;
  size_ += blocks_.back().size();
  blocks_.emplace_back();
  blocks_.back().reserve(kBlockBytes + (kBlockBytes >> 4));
}

std::vector<std::string> AnswerText::take() {
  size_ = 0;
  return std::exchange(blocks_, {});
}

std::pair<Responder, std::future<IpcReply>> Responder::make() {
  auto promise = std::make_shared<std::promise<IpcReply>>();
  auto future = promise->get_future();
  // The promise is shared because std::function needs a copyable callable.
  return {make([promise](IpcReply reply) { promise->set_value(std::move(reply)); }),
          std::move(future)};
}

Responder Responder::make(std::function<void(IpcReply)> deliver) {
  return make(std::move(deliver), nullptr);
}

Responder Responder::make(std::function<void(IpcReply)> deliver,
                          std::function<void(std::vector<std::string>)> deliver_blocks) {
  auto state = std::make_shared<State>();
  state->deliver = std::move(deliver);
  state->deliver_blocks = std::move(deliver_blocks);
  return Responder(std::move(state));
}

std::string not_found_message(std::string_view command) {
  return fmt::format("Command {} not found", command);
}

std::string answer_json(const IpcReply& reply) {
  if (reply) {
    std::string body = R"({"ok":true,"value":)";
    // An empty value would leave invalid JSON after "value":, so it is written as null.
    body += reply->empty() ? std::string_view("null") : std::string_view(*reply);
    body += '}';
    return body;
  }
  // The writer turns invalid UTF-8 into U+FFFD instead of failing.
  const Refusal& refusal = reply.error();
  if (refusal.kind.empty()) {
    return fmt::format(R"({{"ok":false,"error":{}}})",
                       fin_core::json::write(fin_core::json::Json(refusal.message)));
  }
  return fmt::format(R"({{"ok":false,"error":{},"kind":{}}})",
                     fin_core::json::write(fin_core::json::Json(refusal.message)),
                     fin_core::json::write(fin_core::json::Json(refusal.kind)));
}

}  // namespace marlow_desktop_lib::shell
