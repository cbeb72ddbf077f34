// payees_kept.hpp: the lines of each payee, kept on the connection behind
// rule_lines::payee_lines, so that a rule's merchant test runs over the payees rather than over
// every line. Lines written since the lines were read (the line log) are set aside and read
// again by id at each ask; many of them, or a change the log cannot tell line by line, read
// every line again.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/db.hpp"

namespace fin_db::detail {

class PayeesKept {
 public:
  // The ids of the lines whose payee `passes` accepts, ascending.
  [[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> ids(
      const Db& db, const std::function<bool(std::string_view)>& passes);

 private:
  static constexpr std::size_t kMostSetAside = 50'000;

  bool read_ = false;
  std::uint64_t mark_ = 0;
  std::unordered_map<std::string, std::vector<std::int64_t>> by_payee_;
  std::vector<std::int64_t> set_aside_;  // ascending: written since the read
};

}  // namespace fin_db::detail
