// memory_ocr.hpp: a recognition engine for tests: each picture's text is what the test set for
// those exact bytes; other pictures read as an error. Counts the readings.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "fin_ingest/ocr.hpp"

namespace fin_ingest::testing {

class MemoryOcr final : public fin_ingest::ocr::Ocr {
 public:
  void set(std::string picture, std::string text) {
    const std::lock_guard hold(mutex_);
    texts_[std::move(picture)] = std::move(text);
  }
  tl::expected<std::string, std::string> read_image(std::string_view picture) const override {
    ++readings;
    const std::lock_guard hold(mutex_);
    const auto at = texts_.find(std::string(picture));
    if (at == texts_.end()) return tl::unexpected(std::string("unknown picture"));
    return at->second;
  }
  mutable std::atomic<int> readings{0};

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> texts_;
};

}  // namespace fin_ingest::testing
