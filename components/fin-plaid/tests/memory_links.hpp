// The store's account links in memory, for the sync and linking suites.
#pragma once
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fin_plaid/item_sync.hpp"

namespace fin_plaid::testing {

// Answers the AccountLinks calls from two public maps, so a suite can seed them beforehand and
// inspect them afterwards. `find_or_add` supplies local account ids, and `link` then ties a string
// id to one without checking that the account exists; `linked` and `item_accounts` read those ties
// back. Each method tests `fails` before touching a map, so a scripted failure changes nothing.
class MemoryLinks final : public AccountLinks {
 public:
  struct Account {
    std::string name;
    std::string kind;
  };
  struct Link {
    std::string item;
    std::int64_t account;
  };
  std::map<std::int64_t, Account> accounts;  // local accounts by id, from 1
  std::map<std::string, Link, std::less<>> links;
  std::optional<std::string> fails;  // every call fails with it
  bool drops_links = false;          // `link` succeeds but keeps nothing

  tl::expected<std::optional<std::int64_t>, std::string> linked(std::string_view id) override {
    if (fails) return tl::unexpected(*fails);
    const auto it = links.find(id);
    if (it == links.end()) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(it->second.account);
  }
  tl::expected<std::int64_t, std::string> find_or_add(std::string_view name,
                                                      std::string_view kind) override {
    if (fails) return tl::unexpected(*fails);
    for (const auto& [id, a] : accounts) {
      // The name alone decides: an existing account keeps its kind even when another is passed.
      if (a.name == name) return id;
    }
    // With ids running from 1 without gaps, size plus one is free: after 1 and 2 comes 3.
    const std::int64_t id = static_cast<std::int64_t>(accounts.size()) + 1;
    accounts[id] = Account{std::string(name), std::string(kind)};
    return id;
  }
  tl::expected<void, std::string> link(std::string_view id, std::string_view item,
                                       std::int64_t account) override {
    if (fails) return tl::unexpected(*fails);
    if (!drops_links) links[std::string(id)] = Link{std::string(item), account};
    return {};
  }
  tl::expected<std::vector<std::int64_t>, std::string> item_accounts(
      std::string_view item) override {
    if (fails) return tl::unexpected(*fails);
    std::vector<std::int64_t> out;
    for (const auto& [id, l] : links) {
      if (l.item == item) out.push_back(l.account);
    }
    // `unique` drops only neighbouring repeats, so the sort must come first: 7, 3, 7 becomes 3, 7.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
};

}  // namespace fin_plaid::testing
