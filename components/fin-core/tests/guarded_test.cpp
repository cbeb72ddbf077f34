// The books' lock: handed on in the order it was asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fin_core/guarded.hpp"

namespace fin_core {
namespace {

// Waits (up to 10 s) until `count` lock requests are out, the holder's included.
void until_queued(const FairMutex& mutex, std::uint64_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (mutex.queued() != count && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(mutex.queued(), count);
}

TEST(FairMutex, WaitersTakeItInTheOrderTheyAsked) {
  FairMutex mutex;
  std::vector<int> order;
  mutex.lock();
  std::vector<std::thread> waiters;
  for (int i = 0; i < 6; ++i) {
    waiters.emplace_back([&, i] {
      std::lock_guard guard(mutex);
      order.push_back(i);
    });
    until_queued(mutex, static_cast<std::uint64_t>(i) + 2);  // this one waits behind the holder
  }
  // The holder asks again at once: it goes behind everyone who already waits.
  mutex.unlock();
  {
    std::lock_guard guard(mutex);
    order.push_back(99);
  }
  for (auto& t : waiters) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 99}));
  EXPECT_EQ(mutex.queued(), 0u);
}

TEST(FairMutex, AThrowingHolderLetsTheNextOneIn) {
  Guarded<int, FairMutex> value(0);
  EXPECT_THROW(value.with([](int&) -> int { throw std::runtime_error("no"); }), std::runtime_error);
  EXPECT_EQ(value.with([](int& v) { return ++v; }), 1);
  EXPECT_EQ(*value.lock(), 1);
}

}  // namespace
}  // namespace fin_core
