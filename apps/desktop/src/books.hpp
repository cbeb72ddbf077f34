// books.hpp: the books behind the one writer's lock, and reads beside it that never wait for it.
//
// A change takes the books with `lock` (or `with`) and holds the one writer's lock while it
// works; changes run one at a time, in the order they asked. A read (`read`) takes no lock: it
// runs on a read-only application of its own over the store's last commit, one of a small pool
// that WAL lets read while the writer writes. A change stays all or nothing to a reader, which
// never sees part of one, and each answer is read in one read transaction. A reader is made
// again when another commit came since it last answered, so it holds everything stored (the
// learned rules and settings its application keeps in memory as well as the lines).
//
// Readers are as many as the processors, and a few more for reads that answered quickly the last
// times (by the name they are asked under): those never queue behind slow ones holding every
// processor's reader.
//
// The kept answers are also shared between readers that are proven to read the same commit: one
// reads a question, the others of that commit take its answer or wait for it.
#pragma once
#include <any>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "fin_app/app.hpp"
#include "fin_core/guarded.hpp"
#include "shared_answers.hpp"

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
    Guard(Guard&& other) noexcept : books_(std::exchange(other.books_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (books_ != nullptr) books_->mutex_.unlock();
    }

   private:
    friend class Books;
    explicit Guard(Books& books) : books_(&books) {}
    Books* books_;
  };

  // The writer's lock, in its turn.
  Guard lock() {
    mutex_.lock();
    return Guard(*this);
  }
  // For a change that holds the books long (a statement's store work): the same lock; reads
  // never wait for any holder.
  Guard lock_long() { return lock(); }

  // Runs `f` on the books under the writer's lock; answers what `f` answers.
  template <typename F>
  decltype(auto) with(F&& f) {
    auto guard = lock();
    return std::forward<F>(f)(*guard);
  }

  // Runs `f(const App&)`, for an answer that the store alone decides, on a reader of the last
  // commit, in one read transaction, beside the writer and other reads. Falls back to the
  // writer's lock when no reader opens. `what` names the kind of read (a command's name): one
  // that has been quick (or is read the first time, one at a time) takes a reader kept for quick
  // reads when the others are all busy; an unnamed read is never taken for quick.
  template <typename F>
  auto read(std::string_view what, F&& f) -> std::invoke_result_t<F&, const fin_app::App&> {
    return read_on(what, nullptr, std::forward<F>(f));
  }
  template <typename F>
  auto read(F&& f) -> std::invoke_result_t<F&, const fin_app::App&> {
    return read_on(std::string_view(), nullptr, std::forward<F>(f));
  }

  // As `read`, for an answer that the store and the day alone decide, named by `key` (what was
  // asked, with its arguments): the reader keeps the answer, when it succeeded, until another
  // commit comes, and gives it again for the same key and day without reading. A reader proven
  // to read the same commit as another takes that one's answer, or waits while it is read.
  template <typename F>
  auto read_kept(std::string_view what, std::string_view key, F&& f)
      -> std::invoke_result_t<F&, const fin_app::App&> {
    return read_on(what, &key, std::forward<F>(f));
  }

  // Every "today" of the books.
  const std::shared_ptr<const fin_core::Clock>& clock() const { return clock_; }

  // How many readers may read at once, and how many of them only quick reads may take.
  static std::size_t reader_limit();
  static constexpr std::size_t kQuickReaders = 4;
  // A read that took less than this, on the average of its last times, counts as quick.
  static constexpr std::chrono::milliseconds kQuick{20};

 private:
  struct Reader {
    fin_app::App app;
    std::int64_t version = 0;  // the store's data version it was made at
    // The answers of read_kept at that version, by key and day; dropped with the application.
    std::map<std::string, std::any, std::less<>> kept = {};
  };
  // Past this many kept answers a reader lets go of them all.
  static constexpr std::size_t kMostKept = 64;

  template <typename F>
  auto read_on(std::string_view what, const std::string_view* key, F&& f)
      -> std::invoke_result_t<F&, const fin_app::App&> {
    using R = std::invoke_result_t<F&, const fin_app::App&>;
    if (Lease lease(*this, what); lease.reader() != nullptr) {
      Reader& reader = *lease.reader();
      std::string named;
      if (key != nullptr) {
        named = std::string(*key) + '\n' + fin_core::day::format_day(reader.app.today());
        if (const auto at = reader.kept.find(named); at != reader.kept.end())
          if (const R* answer = std::any_cast<R>(&at->second)) return *answer;
      }
      std::optional<R> answer;
      const fin_app::App& app = reader.app;
      const auto started = std::chrono::steady_clock::now();
      const auto read =
          reader.app.db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
            const auto commit = key != nullptr ? commit_read(reader) : std::nullopt;
            if (commit)
              answer.emplace(shared_.answer(
                  *commit, named, [&] { return f(app); },
                  [](const R& got) { return succeeded(got); }));
            else
              answer.emplace(f(app));
            return {};
          });
      (void)read;  // a read transaction that fails to end has still answered
      // A kept answer says nothing of how long the read takes: only a read that ran is timed.
      lease.took(std::chrono::steady_clock::now() - started);
      if (answer) {
        if (key != nullptr && succeeded(*answer)) {
          if (reader.kept.size() >= kMostKept) reader.kept.clear();
          reader.kept.insert_or_assign(std::move(named), *answer);
        }
        return std::move(*answer);
      }
    }
    auto guard = lock();
    return f(std::as_const(*guard));
  }
  template <typename R>
  static bool succeeded(const R& answer) {
    if constexpr (requires { answer.has_value(); })
      return answer.has_value();
    else
      return true;
  }

  // A reader while the lease lives, given back when it ends; dropped instead when an exception
  // leaves the read, which may have left its transaction open.
  class Lease {
   public:
    Lease(Books& books, std::string_view what)
        : books_(books),
          what_(what),
          quick_(books.quick(what)),
          reader_(books.take_reader(quick_)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      if (!reader_) return;
      books_.give_back(std::move(reader_), std::uncaught_exceptions() > exceptions_, quick_);
      if (took_) books_.note(what_, *took_);
    }
    // None when no reader opens.
    Reader* reader() const { return reader_.get(); }
    // How long the read itself took, kept for its kind once the reader is back.
    void took(std::chrono::steady_clock::duration time) { took_ = time; }

   private:
    Books& books_;
    std::string_view what_;
    bool quick_;
    std::unique_ptr<Reader> reader_;
    std::optional<std::chrono::steady_clock::duration> took_;
    int exceptions_ = std::uncaught_exceptions();
  };
  // A reader of the last commit: an idle one (made again when another commit came since), a new
  // one while fewer than the limit exist, else the next one given back. A quick read may also
  // take one of the readers kept for quick reads. None when none opens.
  std::unique_ptr<Reader> take_reader(bool quick);
  void give_back(std::unique_ptr<Reader> reader, bool drop, bool quick);
  // Whether reads of kind `what` have been quick; the average of their times, kept by `note`.
  bool quick(std::string_view what);
  void note(std::string_view what, std::chrono::steady_clock::duration time);
  // The reader's application made again over its own connection when another commit came since
  // it was made; false when the store's version does not read.
  bool refresh(Reader& reader);
  std::unique_ptr<Reader> open_reader();
  // Begins the read transaction of `reader` and answers which commit it reads, as the number the
  // store's commit watcher sees, when that is proven: the watcher saw no commit from before the
  // read began to after, and the reader's application was made at the same commit. None
  // otherwise, and then the reader shares no answer.
  std::optional<std::int64_t> commit_read(const Reader& reader);
  std::optional<std::int64_t> commits_seen();
  fin_app::App reader_app(fin_db::Db db) const;

  fin_core::FairMutex mutex_;
  fin_app::App value_;
  const fin_db::ReaderOpener opener_;
  const std::shared_ptr<const fin_core::Clock> clock_;
  const std::optional<std::filesystem::path> default_library_;

  // A connection of its own that never writes, opened at the first shared read: its data version
  // changes with every commit of any other connection, in this process or another.
  std::mutex watcher_mutex_;
  std::optional<fin_db::Db> watcher_;
  bool watcher_tried_ = false;
  SharedAnswers shared_;

  std::mutex readers_mutex_;
  std::condition_variable quick_back_;  // a reader given back, for quick reads waiting
  std::condition_variable slow_back_;   // and for the others
  std::vector<std::unique_ptr<Reader>> idle_;
  std::size_t readers_ = 0;       // made and not closed, idle or reading
  std::size_t reading_ = 0;       // leased now, of which
  std::size_t slow_reading_ = 0;  // the reads not taken for quick
  // Each kind's average time; none while its first read is under way.
  std::map<std::string, std::optional<double>, std::less<>> read_ms_;
};

}  // namespace marlow_desktop_lib
