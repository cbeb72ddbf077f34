// fin_core/ports/icon_fetch.hpp: the web fetcher of company logos, implemented by the desktop
// program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_core::ports {

struct Fetched {
  std::string content_type;  // the Content-Type header; empty when missing or not visible text
  std::uint16_t status = 0;
  std::string body;  // at most the limit asked for
  bool operator==(const Fetched&) const = default;
};

class IconFetch {
 public:
  virtual ~IconFetch() = default;
  // A GET of `address`, reading at most `limit` bytes of the body. Any status is a reply; the
  // error is a message when no reply could be read.
  [[nodiscard]] virtual tl::expected<Fetched, std::string> get(std::string_view address,
                                                               std::size_t limit) = 0;
};

}  // namespace fin_core::ports
