// fin_core/compute.hpp: a pool of threads for work split by index: a simulation's trials, the
// rows of a large change file. The work of a call is split by index and gathered by index, so the
// number of threads never changes a result. The calling thread works too, so a pool of one thread
// is the caller alone and a call made from inside a pool task cannot wait on itself.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace fin_core::compute {

class Pool {
 public:
  // `threads` counts the caller; 0 means one per processor.
  explicit Pool(unsigned threads = 0);
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool();

  // The program's pool, one thread per processor, made on first use.
  static Pool& shared();

  unsigned threads() const { return static_cast<unsigned>(helpers_.size()) + 1; }

  // Calls `work(i)` once for every i below `count`, spread over the threads, and returns when
  // all have returned. The first exception a call throws is thrown here, after the rest ended.
  void for_each(std::size_t count, const std::function<void(std::size_t)>& work);

  // As for_each, with `run` consecutive indexes to a task: for work too small an index to be
  // worth handing out alone.
  void for_each_in_runs(std::size_t count, std::size_t run,
                        const std::function<void(std::size_t)>& work);

 private:
  struct Batch;
  void help();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Batch>> batches_;
  bool stopping_ = false;
  std::vector<std::thread> helpers_;  // last: started once the rest exists
};

// Frees what `value` holds here, on the calling thread, and leaves it empty: for freeing spread
// over the pool. Assigning an empty value would not do: a string assigned a short one keeps its
// buffer for whoever frees it last.
template <class T>
void release(T& value) {
  [[maybe_unused]] const T gone = std::move(value);
}

}  // namespace fin_core::compute
