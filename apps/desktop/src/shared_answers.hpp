// shared_answers.hpp: answers read once for every reader of the same commit.
//
// Readers that read the same commit get the same answer for the same question, so the first one
// to ask reads it and the others take its answer, or wait for it while it is being read, rather
// than each reading it again. Answers are kept for one commit at a time, named by a number that
// grows from commit to commit (the caller proves which commit a reader reads); a reader of a newer
// commit lets the older answers go, and one of an older commit reads alone.
#pragma once
#include <any>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace marlow_desktop_lib {

class SharedAnswers {
 public:
  // `read()`'s answer to `question` at commit `commit`: one already read at that commit, or the
  // one being read, else read here and given to the others when `keep(answer)`.
  template <class F, class Keep>
  auto answer(std::int64_t commit, std::string_view question, F&& read, Keep&& keep)
      -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    std::unique_lock lock(mutex_);
    if (commit > commit_) {
      entries_.clear();
      commit_ = commit;
    }
    for (;;) {
      if (commit != commit_) {
        lock.unlock();
        return read();
      }
      const auto at = entries_.find(question);
      if (at == entries_.end()) break;
      if (at->second.has_value()) {
        if (const R* answer = std::any_cast<R>(&at->second)) return *answer;
        lock.unlock();
        return read();
      }
      done_.wait(lock);  // the reader of that question gives its answer, or none
    }
    if (entries_.size() >= kMost)
      std::erase_if(entries_, [](const auto& e) { return e.second.has_value(); });
    entries_.emplace(std::string(question), std::any());
    lock.unlock();

    // Whatever leaves the read (an answer, a failure, an exception), the question is no longer
    // being read: the waiters look again.
    Reading reading{*this, commit, question};
    R answer = read();
    if (keep(std::as_const(answer))) reading.give(answer);
    return answer;
  }

 private:
  // A question being read; withdrawn when it ends without an answer given.
  class Reading {
   public:
    Reading(SharedAnswers& shared, std::int64_t commit, std::string_view question)
        : shared_(shared), commit_(commit), question_(question) {}
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    template <class R>
    void give(const R& answer) {
      std::lock_guard lock(shared_.mutex_);
      given_ = true;
      if (shared_.commit_ != commit_) return;
      if (const auto at = shared_.entries_.find(question_); at != shared_.entries_.end())
        at->second = answer;
    }
    ~Reading() {
      {
        std::lock_guard lock(shared_.mutex_);
        if (!given_ && shared_.commit_ == commit_) {
          if (const auto at = shared_.entries_.find(question_);
              at != shared_.entries_.end() && !at->second.has_value())
            shared_.entries_.erase(at);
        }
      }
      shared_.done_.notify_all();
    }

   private:
    SharedAnswers& shared_;
    std::int64_t commit_;
    std::string_view question_;
    bool given_ = false;
  };

  // Past this many answers of one commit, the answered ones are let go.
  static constexpr std::size_t kMost = 64;

  std::mutex mutex_;
  std::condition_variable done_;
  std::int64_t commit_ = std::numeric_limits<std::int64_t>::min();
  // By question: the answer, or none while it is being read.
  std::map<std::string, std::any, std::less<>> entries_;
};

}  // namespace marlow_desktop_lib
