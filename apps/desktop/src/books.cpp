// books.cpp: the pool of readers of the books' last commit.
#include "books.hpp"

#include <algorithm>
#include <thread>

#include "fin_app/library/library.hpp"

namespace marlow_desktop_lib {

std::size_t Books::reader_limit() {
  // Each reader keeps its own page cache; more than the processors would only queue in the engine.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 4, 16);
}

std::unique_ptr<Books::Reader> Books::take_reader(bool quick) {
  std::unique_ptr<Reader> reader;
  {
    std::unique_lock lock(readers_mutex_);
    (quick ? quick_back_ : slow_back_).wait(lock, [&] {
      return reading_ < reader_limit() + kQuickReaders && (quick || slow_reading_ < reader_limit());
    });
    ++reading_;
    if (!quick) ++slow_reading_;
    if (!idle_.empty()) {
      reader = std::move(idle_.back());
      idle_.pop_back();
    } else {
      ++readers_;
    }
  }
  // Opening (a key derivation) and making again happen outside the pool's lock.
  if (!reader) {
    reader = open_reader();
  } else if (!refresh(*reader)) {
    reader.reset();
  }
  if (!reader) give_back(nullptr, true, quick);
  return reader;
}

void Books::give_back(std::unique_ptr<Reader> reader, bool drop, bool quick) {
  {
    std::lock_guard lock(readers_mutex_);
    --reading_;
    if (!quick) --slow_reading_;
    if (reader && !drop) {
      idle_.push_back(std::move(reader));
    } else {
      --readers_;
    }
  }
  // One place came free: a waiter of each kind looks whether it may take it.
  quick_back_.notify_one();
  slow_back_.notify_one();
  // A dropped reader closes here, outside the pool's lock.
}

bool Books::quick(std::string_view what) {
  if (what.empty()) return false;
  std::lock_guard lock(readers_mutex_);
  // A kind not read yet counts as quick for its first read, so the page's first reads, asked all
  // at once, do not queue behind each other; the others of that kind wait for its time.
  const auto found = read_ms_.find(what);
  if (found == read_ms_.end()) {
    read_ms_.emplace(std::string(what), std::nullopt);
    return true;
  }
  return found->second &&
         *found->second < std::chrono::duration<double, std::milli>(kQuick).count();
}

void Books::note(std::string_view what, std::chrono::steady_clock::duration time) {
  if (what.empty()) return;
  const double ms = std::chrono::duration<double, std::milli>(time).count();
  std::lock_guard lock(readers_mutex_);
  auto& kept = read_ms_[std::string(what)];
  // The recent times weigh most: a kind that turned slow leaves the quick readers soon.
  kept = kept ? 0.75 * *kept + 0.25 * ms : ms;
}

std::unique_ptr<Books::Reader> Books::open_reader() {
  auto db = opener_.open();
  if (!db) return nullptr;
  const auto version = db->data_version();
  if (!version) return nullptr;
  return std::make_unique<Reader>(Reader{reader_app(std::move(*db)), *version});
}

bool Books::refresh(Reader& reader) {
  // Taken before the application reads its settings: a commit in between makes it look
  // outdated and be made again on the next read, never the other way round.
  const auto version = reader.app.db().data_version();
  if (!version) return false;
  if (*version == reader.version) return true;
  fin_db::Db db = std::move(reader.app.db());
  reader.app = reader_app(std::move(db));
  reader.version = *version;
  reader.kept.clear();
  return true;
}

std::optional<std::int64_t> Books::commits_seen() {
  std::lock_guard lock(watcher_mutex_);
  if (!watcher_ && !watcher_tried_) {
    watcher_tried_ = true;
    if (auto db = opener_.open()) watcher_.emplace(std::move(*db));
  }
  if (!watcher_) return std::nullopt;
  const auto version = watcher_->data_version();
  if (!version) return std::nullopt;
  return *version;
}

std::optional<std::int64_t> Books::commit_read(const Reader& reader) {
  // The reader's first read in its transaction fixes the commit it reads; a commit of any
  // connection but the watcher's own changes the watcher's number, so the same number on both
  // sides of that read names the one commit every reader seeing it reads.
  const auto before = commits_seen();
  if (!before) return std::nullopt;
  const auto mine = reader.app.db().data_version();
  const auto after = commits_seen();
  if (!mine || *mine != reader.version || after != before) return std::nullopt;
  return *before;
}

fin_app::App Books::reader_app(fin_db::Db db) const {
  // It writes nothing, so it leaves the history actor as the writer set it.
  fin_app::App app(std::move(db), clock_, fin_app::App::ActorAtStart::Keep);
  fin_app::library::with_library(app, default_library_);
  return app;
}

}  // namespace marlow_desktop_lib
