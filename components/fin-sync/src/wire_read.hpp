// wire_read.hpp: reading the compact change-file text straight into its batch, without first
// building the whole text as a JSON value. Plain scalars are read here; any other value (a
// string with escapes or beyond ASCII, a container, a number that is not a plain integer) is
// handed to the JSON reader on its own text, so every value comes out as that reader makes it
// and every text it refuses is refused.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_sync/seal.hpp"

namespace fin_sync::detail {

// With `bounds`, each text of an operation's value is cut as `seal::TextBytes` says.
[[nodiscard]] tl::expected<seal::Batch, std::string> read_wire(std::string_view text,
                                                               seal::TextBytes bounds = nullptr);

// The batch around its rows, which are only measured: their byte ranges cut into pieces of whole
// rows holding about `ops_each` operations at most (a larger row alone), and how many they hold.
// That the rows read is for `read_wire_rows` to say.
struct Outline {
  seal::Batch head;
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  std::size_t ops = 0;
};
[[nodiscard]] tl::expected<Outline, std::string> outline_wire(std::string_view text,
                                                              std::size_t ops_each);
// The operations of rows cut from a compact text, as `read_wire` reads them in a batch written
// by `device`.
[[nodiscard]] tl::expected<std::vector<op::Op>, std::string> read_wire_rows(
    std::string_view rows, std::string_view device, seal::TextBytes bounds = nullptr);

}  // namespace fin_sync::detail
