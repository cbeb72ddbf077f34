// secret_file.cpp: secrets in one JSON file, for machines without a Secret Service.
//
// The file holds {"<service>": {"<account>": "<text>"}}. It lives in a folder of the owner's
// alone, is mode 0600, and is rewritten whole through the atomic writer. A lock file beside it
// serialises changes between processes (two copies on two data folders share it); a mutex does
// so between threads. A file that does not read is never overwritten: its secrets would be lost.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/json.hpp"
#include "fin_core/result.hpp"
#include "paths.hpp"
#include "secret_backend.hpp"

namespace marlow_desktop_lib::keychain {

namespace {

namespace fs = std::filesystem;
using fin_core::json::Json;

std::string os_error() {
  return std::strerror(errno);
}

// Holds an flock on the lock file for its lifetime.
class FileLock {
 public:
  static tl::expected<FileLock, std::string> take(const fs::path& path) {
    auto opened =
        fin_core::file_io::open_for_writing(path, fin_core::file_io::WriteOpen::read_write);
    if (!opened) return tl::unexpected(std::move(opened.error()));
    const int fd = opened->release();
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        const std::string err = os_error();
        ::close(fd);
        return tl::unexpected(err);
      }
    }
    return FileLock(fd);
  }
  FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

class SecretFile final : public Backend {
 public:
  explicit SecretFile(fs::path folder)
      : folder_(std::move(folder)),
        file_(folder_ / "secrets.json"),
        lock_(folder_ / ".secrets.lock") {}

  tl::expected<std::optional<std::string>, std::string> get(std::string_view service,
                                                            std::string_view account) override {
    std::lock_guard guard(mutex_);
    MARLOW_TRY(open());
    MARLOW_ASSIGN_OR_RETURN(auto all, load());
    const auto s = all.find(service);
    if (s == all.end() || !s->is_object()) return std::nullopt;
    const auto a = s->find(account);
    if (a == s->end() || !a->is_string()) return std::nullopt;
    return a->get<std::string>();
  }

  tl::expected<void, std::string> set(std::string_view service, std::string_view account,
                                      std::string_view text) override {
    auto changed = change([&](Json& all) {
      Json& items = all[std::string(service)];
      if (!items.is_object()) items = Json::object();
      items[std::string(account)] = std::string(text);
    });
    if (!changed) return changed;
    MARLOW_ASSIGN_OR_RETURN(auto back, get(service, account));
    if (!back || *back != text) {
      return tl::unexpected(
          fmt::format("the secrets file {} did not keep the item", file_.string()));
    }
    return {};
  }

  tl::expected<void, std::string> remove(std::string_view service,
                                         std::string_view account) override {
    return change([&](Json& all) {
      const auto s = all.find(service);
      if (s == all.end() || !s->is_object()) return;
      s->erase(std::string(account));
      if (s->empty()) all.erase(s);
    });
  }

 private:
  // Makes the folder and takes the lock between processes.
  tl::expected<FileLock, std::string> open() {
    if (auto made = paths::make_private_folder(folder_); !made) {
      return tl::unexpected(
          fmt::format("the secrets folder {} cannot be made: {}", folder_.string(), made.error()));
    }
    return FileLock::take(lock_);
  }

  // The whole file; an empty object when it does not exist yet.
  tl::expected<Json, std::string> load() const {
    const auto cannot_read = [&](std::string_view why) {
      return tl::unexpected(
          fmt::format("the secrets file {} cannot be read: {}", file_.string(), why));
    };
    auto opened = fin_core::file_io::open_reading(file_);
    if (!opened && opened.error() == ENOENT) return Json::object();
    if (!opened) return cannot_read(fin_core::file_io::opening_text(opened.error()));
    const auto text = fin_core::file_io::read_all(*opened, SIZE_MAX, "");
    if (!text) return cannot_read(text.error());
    auto parsed = fin_core::json::parse(*text);
    if (!parsed || !parsed->is_object()) {
      return tl::unexpected(fmt::format("the secrets file {} is damaged: {}", file_.string(),
                                        parsed ? std::string("not an object") : parsed.error()));
    }
    return std::move(*parsed);
  }

  template <typename Edit>
  tl::expected<void, std::string> change(Edit edit) {
    std::lock_guard guard(mutex_);
    MARLOW_TRY(open());
    MARLOW_ASSIGN_OR_RETURN(auto all, load());
    edit(all);
    // This file is the owner's alone whatever an older one's mode was.
    auto written = fin_core::write_file_atomic(file_, fin_core::json::write(all),
                                               {.replace = true, .keep_mode = false});
    if (!written) {
      return tl::unexpected(fmt::format("the secrets file {} cannot be written: {}", file_.string(),
                                        written.error().message()));
    }
    return {};
  }

  fs::path folder_;
  fs::path file_;
  fs::path lock_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Backend> secret_file(fs::path folder) {
  return std::make_unique<SecretFile>(std::move(folder));
}

}  // namespace marlow_desktop_lib::keychain
