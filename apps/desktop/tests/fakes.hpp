// fakes.hpp: in-memory secret stores for the tests, with faults on demand.
#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "keystore.hpp"
#include "secret_backend.hpp"

namespace marlow_desktop_lib::testing {

// Items by (service, account). `fail` makes every operation on a listed account fail with
// "<op> failed"; `garble` makes reads of a listed account give a changed text.
class MemoryBackend final : public keychain::Backend {
 public:
  // Keyed by the pair, so the same account under two services is two separate items. Public, so a
  // test can plant or inspect items without going through the calls.
  std::map<std::pair<std::string, std::string>, std::string> items;
  std::set<std::string> fail;
  std::set<std::string> garble;
  // Written before the fault check, so failed calls are recorded too. The service is not part of
  // the text.
  std::vector<std::string> calls;  // "get a", "set a", "remove a"

  // A missing item is a success with an empty optional, not an error. A garbled read adds "?" to
  // the returned copy only; the stored text stays as it was.
  tl::expected<std::optional<std::string>, std::string> get(std::string_view service,
                                                            std::string_view account) override {
    calls.push_back("get " + std::string(account));
    if (fail.count(std::string(account))) return tl::unexpected(std::string("get failed"));
    const auto found = items.find({std::string(service), std::string(account)});
    if (found == items.end()) return std::nullopt;
    if (garble.count(std::string(account))) return found->second + "?";
    return found->second;
  }
  // A failing set returns before the write, so the old text survives. Otherwise an existing item
  // is overwritten.
  tl::expected<void, std::string> set(std::string_view service, std::string_view account,
                                      std::string_view text) override {
    calls.push_back("set " + std::string(account));
    if (fail.count(std::string(account))) return tl::unexpected(std::string("set failed"));
    items[{std::string(service), std::string(account)}] = std::string(text);
    return {};
  }
  // Removing an item that isn't there succeeds, because `erase` on an absent key does nothing.
  tl::expected<void, std::string> remove(std::string_view service,
                                         std::string_view account) override {
    calls.push_back("remove " + std::string(account));
    if (fail.count(std::string(account))) return tl::unexpected(std::string("remove failed"));
    items.erase({std::string(service), std::string(account)});
    return {};
  }

  // Looks at the stored text directly: it records no call and ignores both fault lists, so a check
  // through it doesn't disturb `calls`.
  std::optional<std::string> item(const std::string& service, const std::string& account) const {
    const auto found = items.find({service, account});
    if (found == items.end()) return std::nullopt;
    return found->second;
  }
};

// NamedSecrets over a MemoryBackend under one service.
class MemorySecrets final : public fin_core::ports::NamedSecrets {
 public:
  // Public so that tests can set faults and read the calls. Names serve as accounts under the
  // fixed service "s", which is the service to use when looking into `items`.
  MemoryBackend backend;

  tl::expected<std::optional<std::string>, std::string> get(std::string_view name) override {
    return backend.get("s", name);
  }
  tl::expected<void, std::string> set(std::string_view name, std::string_view text) override {
    return backend.set("s", name, text);
  }
  tl::expected<void, std::string> remove(std::string_view name) override {
    return backend.remove("s", name);
  }
  std::optional<std::string> item(const std::string& name) const { return backend.item("s", name); }
};

// A KeyStore in memory; `fail_get`/`fail_set` give those messages.
class MemoryKeys final : public fin_core::ports::KeyStore {
 public:
  // Empty means no key is stored; `get` then succeeds with an empty optional.
  std::optional<std::string> key;
  std::optional<std::string> fail_get;
  std::optional<std::string> fail_set;
  // Counts successful writes only, since a failing `set` returns before the increment.
  int sets = 0;

  tl::expected<std::optional<std::string>, std::string> get() override {
    if (fail_get) return tl::unexpected(*fail_get);
    return key;
  }
  tl::expected<void, std::string> set(std::string_view k) override {
    if (fail_set) return tl::unexpected(*fail_set);
    ++sets;
    key = std::string(k);
    return {};
  }
};

}  // namespace marlow_desktop_lib::testing
