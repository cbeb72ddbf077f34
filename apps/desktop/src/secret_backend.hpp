// secret_backend.hpp: the system's store of secrets, items named by a service and an account.
//
// On a desktop session this is the Secret Service (libsecret, in the persistent default
// collection); where none answers, a file of mode 0600 in the user's config folder. Every
// operation may be called from any thread.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace marlow_desktop_lib::keychain {

class Backend {
 public:
  virtual ~Backend() = default;
  // None when there is no such item.
  [[nodiscard]] virtual tl::expected<std::optional<std::string>, std::string> get(
      std::string_view service, std::string_view account) = 0;
  // Creates or replaces the item, then reads it back.
  [[nodiscard]] virtual tl::expected<void, std::string> set(std::string_view service,
                                                            std::string_view account,
                                                            std::string_view text) = 0;
  // Removing a missing item succeeds.
  [[nodiscard]] virtual tl::expected<void, std::string> remove(std::string_view service,
                                                               std::string_view account) = 0;
};

// The Secret Service on the session bus; none when no such service answers there.
std::unique_ptr<Backend> secret_service();

// The file `secrets.json` in `folder` (created rwx for the owner only when missing).
std::unique_ptr<Backend> secret_file(std::filesystem::path folder);

// The backend of this process, chosen on its first operation: the Secret Service when one
// answers, else the file in the config folder (noted once in the log). Without a config folder (no
// HOME), every operation fails with a message saying so.
Backend& system_backend();

// The file the system backend keeps secrets in, which chooses it if no operation has yet; none
// when a Secret Service holds them (or nothing can).
std::optional<std::filesystem::path> system_secrets_file();

// Placed in the shell's state at the start when secrets are kept in a file, so the page can say
// so once.
struct SecretsFile {
  std::filesystem::path path;
};

}  // namespace marlow_desktop_lib::keychain
