// books.cpp: the reader of the books' last commit.
#include "books.hpp"
#include "fin_app/library/library.hpp"

namespace marlow_desktop_lib {

void Books::release(bool long_holder) {
  if (!long_holder) return mutex_.unlock();
  mutex_.unlock_long();
  std::lock_guard reading(reader_mutex_);
  reader_.reset();
}

fin_app::App* Books::current_reader() {
  if (reader_) {
    const auto version = reader_->db().data_version();
    if (version && *version == reader_version_) return &*reader_;
    reader_.reset();
  }
  auto db = opener_.open();
  if (!db) return nullptr;
  // Taken before the application reads its settings: a commit in between makes it look outdated
  // and be made again, never the other way round.
  const auto version = db->data_version();
  if (!version) return nullptr;
  reader_.emplace(std::move(*db), clock_);
  fin_app::library::with_library(*reader_, default_library_);
  reader_version_ = *version;
  return &*reader_;
}

}  // namespace marlow_desktop_lib
