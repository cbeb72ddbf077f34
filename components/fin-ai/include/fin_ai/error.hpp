// fin_ai/error.hpp: the model engine's error. Its display text is what callers pass on.
#pragma once
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <tl/expected.hpp>

namespace fin_ai {

class Error {
 public:
  enum class Kind { InvalidInput, NotFound, Cancelled, Io, Other };

  static Error invalid_input(std::string text) { return {Kind::InvalidInput, std::move(text)}; }
  static Error not_found(std::string text) { return {Kind::NotFound, std::move(text)}; }
  static Error cancelled() { return {Kind::Cancelled, {}}; }
  // An operating-system input/output failure, by its description.
  static Error io(std::string text) { return {Kind::Io, std::move(text)}; }
  static Error io(const std::error_code& code) { return {Kind::Io, code.message()}; }
  static Error other(std::string text) { return {Kind::Other, std::move(text)}; }

  Kind kind() const { return kind_; }
  // The payload without the kind's prefix.
  const std::string& detail() const { return detail_; }
  // "invalid input: …", "not found: …", "cancelled", "io: …", or the text alone.
  std::string text() const;

  bool operator==(const Error&) const = default;

 private:
  Error(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  Kind kind_;
  std::string detail_;
};

template <typename T>
using Result = tl::expected<T, Error>;

}  // namespace fin_ai
