// feedback.cpp: the install key in the secret store, and sending the form.
#include "feedback.hpp"

#include <chrono>

#include "build_info.hpp"
#include "secret_backend.hpp"
#include "services.hpp"

namespace marlow_desktop_lib::feedback {

tl::expected<std::optional<std::string>, std::string> KeychainSlot::get() {
  return service_.read(fin_service::feedback::install_key_item);
}

tl::expected<void, std::string> KeychainSlot::set(std::string_view text) {
  return service_.set(fin_service::feedback::install_key_item, text);
}

// Built on the first call and shared by every later one, so the service name is settled then and
// stays for the life of the process.
KeychainSlot& install_key_slot() {
  static KeychainSlot slot([] {
    // An empty name in the set-up falls back to the service that `OsKeyStore` uses by default. The
    // two keys are then told apart by item name alone.
    std::string name = services::current().install_key_service;
    if (name.empty()) name = std::string(build::keychain_service);
    return keychain::Service(std::move(name), keychain::system_backend());
  }());
  return slot;
}

tl::expected<void, std::string> send_feedback(fin_core::ports::HttpClient& client,
                                              fin_core::ports::KeyStore& slot,
                                              const std::string& body) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // The address is looked up at each send, while the slot keeps the service name it was built
  // with.
  return fin_service::feedback::send_feedback(client, slot, services::current().feedback_url, body,
                                              now);
}

}  // namespace marlow_desktop_lib::feedback
