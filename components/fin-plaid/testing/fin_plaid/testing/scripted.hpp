// In-memory twins of the bank-link ports for tests: a proxy that answers what a test scripted
// per path and records what it was sent, a secret store in a map, and a web of scripted pages.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fin_core/ports/bank_transport.hpp"
#include "fin_core/ports/icon_fetch.hpp"
#include "fin_core/ports/key_store.hpp"

namespace fin_plaid::testing {

class ScriptedTransport final : public fin_core::ports::BankTransport {
 public:
  struct Sent {
    std::string path;
    fin_core::json::Json body;
  };

  // Queues a reply for `path`; each post to it takes the next one.
  ScriptedTransport& reply(std::string_view path, std::uint16_t status, std::string body) {
    script_[std::string(path)].emplace_back(fin_core::ports::ProxyReply{status, std::move(body)});
    return *this;
  }
  // Queues a post to `path` that gets no reply, only `message`.
  ScriptedTransport& no_reply(std::string_view path, std::string message) {
    script_[std::string(path)].emplace_back(tl::unexpected(std::move(message)));
    return *this;
  }

  tl::expected<fin_core::ports::ProxyReply, std::string> post(
      std::string_view path, const fin_core::json::Json& body) override {
    if (while_posting) while_posting(path);
    sent_.push_back(Sent{std::string(path), body});
    auto& queue = script_[std::string(path)];
    if (queue.empty()) return tl::unexpected("nothing scripted for " + std::string(path));
    auto next = std::move(queue.front());
    queue.pop_front();
    return next;
  }

  // Called at every post, before its reply is taken: a test's look at the world meanwhile.
  std::function<void(std::string_view path)> while_posting;

  const std::vector<Sent>& sent() const { return sent_; }
  // The bodies posted to `path`, as compact text, in order.
  std::vector<std::string> bodies(std::string_view path) const {
    std::vector<std::string> out;
    for (const Sent& s : sent_) {
      if (s.path == path) out.push_back(fin_core::json::write(s.body));
    }
    return out;
  }

 private:
  std::map<std::string, std::deque<tl::expected<fin_core::ports::ProxyReply, std::string>>> script_;
  std::vector<Sent> sent_;
};

class MemorySecrets final : public fin_core::ports::NamedSecrets {
 public:
  std::map<std::string, std::string, std::less<>> saved;
  // When set, that operation fails with the message.
  std::optional<std::string> get_fails, set_fails, remove_fails;

  tl::expected<std::optional<std::string>, std::string> get(std::string_view key) override {
    if (get_fails) return tl::unexpected(*get_fails);
    const auto it = saved.find(key);
    if (it == saved.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }
  tl::expected<void, std::string> set(std::string_view key, std::string_view value) override {
    if (set_fails) return tl::unexpected(*set_fails);
    saved[std::string(key)] = std::string(value);
    return {};
  }
  tl::expected<void, std::string> remove(std::string_view key) override {
    if (remove_fails) return tl::unexpected(*remove_fails);
    if (const auto it = saved.find(key); it != saved.end()) saved.erase(it);
    return {};
  }
};

class ScriptedFetch final : public fin_core::ports::IconFetch {
 public:
  // What `address` answers; an address not scripted answers "no reply".
  ScriptedFetch& page(std::string address, fin_core::ports::Fetched reply) {
    web_[std::move(address)] = std::move(reply);
    return *this;
  }

  tl::expected<fin_core::ports::Fetched, std::string> get(std::string_view address,
                                                          std::size_t limit) override {
    asked_.emplace_back(std::string(address), limit);
    const auto it = web_.find(std::string(address));
    if (it == web_.end()) return tl::unexpected(std::string("no reply"));
    fin_core::ports::Fetched out = it->second;
    if (out.body.size() > limit) out.body.resize(limit);
    return out;
  }

  // Every address asked, with its byte limit, in order.
  const std::vector<std::pair<std::string, std::size_t>>& asked() const { return asked_; }

 private:
  std::map<std::string, fin_core::ports::Fetched> web_;
  std::vector<std::pair<std::string, std::size_t>> asked_;
};

}  // namespace fin_plaid::testing
