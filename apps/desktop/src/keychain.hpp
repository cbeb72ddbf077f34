// keychain.hpp: the program's secrets in the system's secret store, and the key store of the
// database key built on it.
//
// Every read of an existing item goes through `Service::read`, which restores an item lost
// halfway through a re-save from its spare copy and re-saves each item once per build, noting
// the re-save in the marker file of the data folder. Until the marker path is set (the headless
// mode never sets it) nothing is re-saved.
#pragma once
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "keystore.hpp"
#include "secret_backend.hpp"

namespace marlow_desktop_lib::keychain {

// A write-once path: the first `set` stays.
class MarkerPath {
 public:
  void set(std::filesystem::path path);
  std::optional<std::filesystem::path> get() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> path_;
};

// The process's marker path, set by the setup step to "keychain-resaved" in the data folder.
MarkerPath& marker_path();

// One service name of the secret store; item names are accounts within it.
class Service final : public fin_core::ports::NamedSecrets {
 public:
  Service(std::string name, Backend& backend, const MarkerPath& marker = marker_path());

  const std::string& name() const { return name_; }

  tl::expected<std::optional<std::string>, std::string> get(std::string_view item) override;
  tl::expected<void, std::string> set(std::string_view item, std::string_view text) override;
  tl::expected<void, std::string> remove(std::string_view item) override;

  // The item, recovered from its spare copy when needed, and re-saved once per build. A failed
  // re-save or note only leaves a warning in the log; it never changes the answer.
  [[nodiscard]] tl::expected<std::optional<std::string>, std::string> read(std::string_view item);

 private:
  std::string name_;
  Backend* backend_;
  const MarkerPath* marker_;
};

// The name of the database key's item.
inline constexpr std::string_view database_key_item = "database-key";

// The holder of the database key, on the program's service.
class OsKeyStore final : public fin_core::ports::KeyStore {
 public:
  // The program's service over the system's secret store.
  OsKeyStore();
  explicit OsKeyStore(Service service);

  tl::expected<std::optional<std::string>, std::string> get() override;
  tl::expected<void, std::string> set(std::string_view key) override;

 private:
  Service service_;
};

}  // namespace marlow_desktop_lib::keychain

namespace marlow_desktop_lib {
using keychain::OsKeyStore;
}
