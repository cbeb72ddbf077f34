// keychain.cpp: the secret-store service with once-per-build re-saves, the database key store,
// and the choice of the system's secret store.
#include "keychain.hpp"

#include <fmt/format.h>

#include "build_info.hpp"
#include "fin_core/reown_log.hpp"
#include "fin_log/log.hpp"
#include "paths.hpp"

namespace marlow_desktop_lib::keychain {

namespace {

constexpr std::string_view log_target = "marlow_desktop_lib::keychain";

// Where neither a secret service nor a home folder exists: every operation says so.
class Nowhere final : public Backend {
 public:
  tl::expected<std::optional<std::string>, std::string> get(std::string_view,
                                                            std::string_view) override {
    return tl::unexpected(message());
  }
  tl::expected<void, std::string> set(std::string_view, std::string_view,
                                      std::string_view) override {
    return tl::unexpected(message());
  }
  tl::expected<void, std::string> remove(std::string_view, std::string_view) override {
    return tl::unexpected(message());
  }

 private:
  // Shared by all three operations, so reading, saving and removing fail with the same sentence.
  static std::string message() {
    return "No secret service answers and there is no home folder to keep secrets in.";
  }
};

// The file chosen_backend keeps secrets in; set once, before chosen_backend answers.
std::optional<std::filesystem::path>& chosen_file() {
  static std::optional<std::filesystem::path> file;
  return file;
}

// Tries the system's secret service first, then a file in the configuration folder, and last
// `Nowhere`, so callers get a backend in each case and learn of a missing store from the
// operations' errors.
std::unique_ptr<Backend> choose_backend() {
  if (auto service = secret_service()) return service;
  const auto folder = paths::config_folder(build::bundle_identifier);
  if (!folder) {
    fin_log::warn(log_target, "no secret service answers and there is no home folder for secrets");
    return std::make_unique<Nowhere>();
  }
  // Set only on this branch, so `system_secrets_file` answers a path just when secrets are kept in
  // a file. `secret_file` gets the folder and not this path, so both must mean the same file.
  chosen_file() = *folder / "secrets.json";
  fin_log::warn(log_target, "no secret service answers; secrets are kept in {}",
                chosen_file()->string());
  return secret_file(*folder);
}

// The static is initialised once, even when several threads arrive together, and the choice then
// holds for the process. A secret service that starts answering later is not picked up until the
// next start.
Backend& chosen_backend() {
  static const std::unique_ptr<Backend> backend = choose_backend();
  return *backend;
}

// Chooses on the first operation rather than when a key store is made: the program makes its
// key store before the log starts, and the log must say where secrets are kept.
class OnFirstUse final : public Backend {
 public:
  tl::expected<std::optional<std::string>, std::string> get(std::string_view service,
                                                            std::string_view account) override {
    return chosen_backend().get(service, account);
  }
  tl::expected<void, std::string> set(std::string_view service, std::string_view account,
                                      std::string_view text) override {
    return chosen_backend().set(service, account, text);
  }
  tl::expected<void, std::string> remove(std::string_view service,
                                         std::string_view account) override {
    return chosen_backend().remove(service, account);
  }
};

}  // namespace

// Lives as long as the process, which lets a `Service` keep a plain pointer to it. Calling this
// chooses nothing yet.
Backend& system_backend() {
  static OnFirstUse backend;
  return backend;
}

// The choice is forced first because the path is filled in only while choosing; otherwise a call
// before the first secret operation would answer nothing even where a file is used.
std::optional<std::filesystem::path> system_secrets_file() {
  (void)chosen_backend();
  return chosen_file();
}

void MarkerPath::set(std::filesystem::path path) {
  std::lock_guard guard(mutex_);
  if (!path_) path_ = std::move(path);
}

// Answers a copy made under the mutex, so the caller can use it without holding the lock.
std::optional<std::filesystem::path> MarkerPath::get() const {
  std::lock_guard guard(mutex_);
  return path_;
}

MarkerPath& marker_path() {
  static MarkerPath path;
  return path;
}

// Keeps the addresses of `backend` and `marker`, not copies, so both must outlive the service and
// each copy of it.
Service::Service(std::string name, Backend& backend, const MarkerPath& marker)
    : name_(std::move(name)), backend_(&backend), marker_(&marker) {}

tl::expected<std::optional<std::string>, std::string> Service::get(std::string_view item) {
  return backend_->get(name_, item);
}

tl::expected<void, std::string> Service::set(std::string_view item, std::string_view text) {
  return backend_->set(name_, item, text);
}

tl::expected<void, std::string> Service::remove(std::string_view item) {
  return backend_->remove(name_, item);
}

tl::expected<std::optional<std::string>, std::string> Service::read(std::string_view item) {
  auto found = keystore::read_recovering(*this, item);
  // A failed read or an absent item ends here: there is no text to save again.
  if (!found || !*found) return found;
  const auto marker = marker_->get();
  if (!marker) return found;
  const fin_core::ReownLog log(*marker, build::stamp());
  // The service name is part of the note, so equal item names in two services are tracked apart:
  // item "database-key" of a service "a" is noted as "a/database-key".
  const std::string note = fmt::format("{}/{}", name_, item);
  if (log.done(note)) return found;
  // The note is written only after the re-save succeeded. If either step fails, the item stays
  // unnoted and the next read tries again.
  if (auto resaved = keystore::reown(*this, item, **found); !resaved) {
    fin_log::warn(log_target, "could not re-save keychain item {}: {}", note, resaved.error());
  } else if (auto noted = log.mark(note); !noted) {
    fin_log::warn(log_target, "could not note the keychain re-save: {}", noted.error());
  }
  // The text read before the re-save, so the caller has the secret even when saving it again went
  // wrong.
  return found;
}

// Making the store reads no secret and does not choose a backend; both wait for the first `get` or
// `set`.
OsKeyStore::OsKeyStore() : service_(std::string(build::keychain_service), system_backend()) {}

OsKeyStore::OsKeyStore(Service service) : service_(std::move(service)) {}

tl::expected<std::optional<std::string>, std::string> OsKeyStore::get() {
  return service_.read(database_key_item);
}

tl::expected<void, std::string> OsKeyStore::set(std::string_view key) {
  return service_.set(database_key_item, key);
}

}  // namespace marlow_desktop_lib::keychain
