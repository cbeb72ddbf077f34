// books.hpp: the books behind their one fair lock, and reads that need not wait for a long change.
//
// A change that holds the books for long (a statement's store work, one transaction of many
// seconds) takes them with `lock_long`. From the moment it asks until it lets go, `read` answers
// from a second, read-only application over the store's last commit instead of queueing behind
// it: WAL lets that connection read while the change writes, the change stays all or nothing, and
// a reader never sees part of it. The reader is made again whenever another commit came since it
// was made, so it holds everything stored, in one read transaction per answer.
#pragma once
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "fin_app/app.hpp"
#include "fin_core/guarded.hpp"

namespace marlow_desktop_lib {

class Books {
 public:
  template <typename... Args>
  explicit Books(Args&&... args)
      : value_(std::forward<Args>(args)...),
        opener_(value_.db().reader_opener()),
        clock_(value_.clock()),
        default_library_(value_.default_library()) {}
  Books(const Books&) = delete;
  Books& operator=(const Books&) = delete;

  // The books while the guard lives.
  class Guard {
   public:
    fin_app::App& operator*() const { return books_->value_; }
    fin_app::App* operator->() const { return &books_->value_; }
    Guard(Guard&& other) noexcept
        : books_(std::exchange(other.books_, nullptr)), long_(other.long_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (books_ != nullptr) books_->release(long_);
    }

   private:
    friend class Books;
    Guard(Books& books, bool long_holder) : books_(&books), long_(long_holder) {}
    Books* books_;
    bool long_;
  };

  Guard lock() {
    mutex_.lock();
    return Guard(*this, false);
  }
  // For a change that holds the books long: in its turn like `lock`, and meanwhile `read` does
  // not wait for it.
  Guard lock_long() {
    // The reader is opened (a key derivation) before reads turn to it, so none waits for that.
    {
      std::lock_guard reading(reader_mutex_);
      (void)current_reader();
    }
    mutex_.lock_long();
    return Guard(*this, true);
  }

  // Runs `f` on the books under the lock; answers what `f` answers.
  template <typename F>
  decltype(auto) with(F&& f) {
    auto guard = lock();
    return std::forward<F>(f)(*guard);
  }

  // Runs `f(const App&)` for an answer that the store alone decides: under the lock as `with`
  // does, or, while a long change has asked for the books or holds them, on the reader of the
  // last commit. Falls back to waiting for the lock when no reader opens.
  template <typename F>
  auto read(F&& f) -> std::invoke_result_t<F&, const fin_app::App&> {
    using R = std::invoke_result_t<F&, const fin_app::App&>;
    if (mutex_.lock_unless_long()) {
      const Guard guard(*this, false);
      return f(std::as_const(value_));
    }
    {
      std::lock_guard reading(reader_mutex_);
      if (fin_app::App* reader = current_reader()) {
        std::optional<R> answer;
        const auto read = reader->db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
          answer.emplace(f(std::as_const(*reader)));
          return {};
        });
        if (answer) return std::move(*answer);
        (void)read;
      }
    }
    auto guard = lock();
    return f(std::as_const(*guard));
  }

 private:
  // Lets the lock go; after a long change also the reader, whose figures that change outdated.
  void release(bool long_holder);
  // The reader, made again when another connection committed since; nullptr when none opens.
  fin_app::App* current_reader();

  fin_core::FairMutex mutex_;
  fin_app::App value_;
  const fin_db::ReaderOpener opener_;
  const std::shared_ptr<const fin_core::Clock> clock_;
  const std::optional<std::filesystem::path> default_library_;

  fin_core::FairMutex reader_mutex_;
  std::optional<fin_app::App> reader_;
  std::int64_t reader_version_ = 0;
};

}  // namespace marlow_desktop_lib
