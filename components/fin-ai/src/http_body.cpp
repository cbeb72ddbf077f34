// http_body.cpp: the capped body reader.
#include "fin_ai/http_body.hpp"

#include <fmt/format.h>

#include "fin_core/text.hpp"

namespace fin_ai::http_body {

// Collects a reply body up to a byte cap and yields either its text or an error. over_ latches
// once the declared length or an appended piece passes the cap, and read_capped() feeds pieces in
// until the input ends or that happens.
CappedBody::CappedBody(std::optional<std::uint64_t> declared_length, std::size_t cap)
    : cap_(cap), over_(declared_length && *declared_length > cap) {}

bool CappedBody::append(std::string_view piece) {
  if (over_) return false;
  // bytes_ never grows past cap_, so the subtraction cannot wrap.
  if (piece.size() > cap_ - bytes_.size()) {
    over_ = true;
    return false;
  }
  bytes_.append(piece);
  return true;
}

tl::expected<std::string, std::string> CappedBody::take() {
  if (over_) return tl::unexpected(fmt::format("the reply was larger than {} KB", cap_ / 1000));
  return fin_core::text::valid_utf8(bytes_);
}

tl::expected<std::string, std::string> read_capped(const Read& read,
                                                   std::optional<std::uint64_t> declared_length,
                                                   std::size_t cap) {
  CappedBody body(declared_length, cap);
  if (declared_length && *declared_length > cap) return body.take();  // nothing is read
  char buffer[16384];
  std::size_t total = 0;
  while (total <= cap) {
    // Asks for at most one byte beyond the cap: with a cap of 10 and 10 bytes held, one more byte
    // proves the reply too large, while none means it fits exactly.
    auto n = read(buffer, std::min(sizeof buffer, cap + 1 - total));
    if (!n) return tl::unexpected(n.error());
    if (*n == 0 || !body.append(std::string_view(buffer, *n))) break;
    total += *n;
  }
  return body.take();
}

}  // namespace fin_ai::http_body
