// wire_read.hpp: reading a batch's text, in either form, as it comes: its head and read cursors
// kept, its operations handed out one at a time, each value kept within its field's bounds. A
// text that unpacks to a gibibyte never stands whole in memory, nor does any value of it.
#pragma once
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_core/json_bounded.hpp"
#include "fin_core/text_source.hpp"
#include "fin_sync/seal.hpp"

namespace fin_sync::detail {

// Why a text was refused: the file's error, and the reader's message.
struct Fault {
  seal::SealError why = seal::SealError::Malformed;
  std::string text;
};
template <class T>
using Faulted = tl::expected<T, Fault>;

class BatchReader {
 public:
  // The compact form "MCH2" files carry ("rows"), or the first form's JSON ("ops").
  enum class Form { Compact, Json };

  // `writer`, when known from an earlier reading of the same text, stamps the operations that
  // leave their device out as they are read; else they are handed out with none (`implicit`).
  // A text read again was checked the first time: its operations are not checked again.
  BatchReader(fin_core::TextSource& text, Form form, const seal::ReadBounds* bounds,
              std::optional<std::string> writer = std::nullopt);

  // The next operation into `op`, with what reading its value kept of it; false once the text
  // is read to its end, when `head` holds all but the operations.
  Faulted<bool> next(op::Op& op, fin_core::json::Kept* kept = nullptr, bool* implicit = nullptr);
  const seal::Batch& head() const { return head_; }
  // Whether a text of the head was longer than any that can name this file.
  bool head_cut() const { return head_cut_; }

 private:
  enum class State { Start, Rows, InRow, After, Done };

  Faulted<void> members();  // the batch's members up to its operations, or to its end
  Faulted<void> compact_op(op::Op& out, bool& implicit, fin_core::json::Kept& kept);
  Faulted<void> object_op(op::Op& out, fin_core::json::Kept& kept);
  Faulted<clock::Hlc> stamp_object(std::string_view name);
  // The next member of the object being read that is one of `known`, each given at most once,
  // the others checked and left; empty at the object's end.
  Faulted<std::string> known_member(std::span<const std::string_view> known,
                                    std::set<std::string, std::less<>>& seen);
  Faulted<std::string> name(std::size_t most, seal::SealError too_long, std::string_view what);
  Faulted<std::uint64_t> unsigned_number(std::string_view name, std::uint64_t max);
  Faulted<fin_core::json::Json> value_of(std::string_view table, std::string_view field,
                                         fin_core::json::Kept& kept);
  Faulted<void> cursors();
  // The operation held to what its bounds and the reading's check refuse.
  Faulted<void> checked(const op::Op& op, const fin_core::json::Kept& kept);
  // What the reader refused, named by its fault.
  Fault unread(std::string text) const;
  // Text that reads but is not set out as a batch is (or that ends where more was wanted).
  Fault malformed(std::string text);
  static Fault repeated(std::string_view name);

  fin_core::json::BoundedReader in_;
  Form form_;
  const seal::ReadBounds* bounds_;
  std::optional<std::string> writer_;
  std::unique_ptr<seal::OpCheck> check_;
  seal::Batch head_;
  bool head_cut_ = false;
  std::set<std::string, std::less<>> seen_;
  State state_ = State::Start;
  std::string table_, gid_;  // of the row being read
};

}  // namespace fin_sync::detail
