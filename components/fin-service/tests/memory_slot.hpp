// An in-memory secret-store item for the install key, whose read and write can be made to fail.
#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fin_service/install_key.hpp"

namespace fin_service::testing {

class MemorySlot final : public fin_core::ports::KeyStore {
 public:
  tl::expected<std::optional<std::string>, std::string> get() override {
    const std::lock_guard lock(m);
    if (read_error) return tl::unexpected(*read_error);
    return text;
  }
  tl::expected<void, std::string> set(std::string_view t) override {
    const std::lock_guard lock(m);
    written.emplace_back(t);
    if (write_error) return tl::unexpected(*write_error);
    text = std::string(t);
    return {};
  }
  std::mutex m;
  std::optional<std::string> text;
  std::optional<std::string> read_error;
  std::optional<std::string> write_error;
  std::vector<std::string> written;
};

}  // namespace fin_service::testing
