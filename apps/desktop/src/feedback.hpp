// feedback.hpp: the feedback form's sending, signed with this installation's key, and the key's
// place in the system's secret store.
#pragma once
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "fin_core/ports/http.hpp"
#include "fin_core/ports/key_store.hpp"
#include "fin_service/feedback.hpp"
#include "keychain.hpp"

namespace marlow_desktop_lib::feedback {

using fin_service::feedback::FeedbackInput;

// The install key's item in a service of the secret store; reads go through `Service::read`, so
// a key lost halfway through a re-save comes back.
class KeychainSlot final : public fin_core::ports::KeyStore {
 public:
  explicit KeychainSlot(keychain::Service service) : service_(std::move(service)) {}
  tl::expected<std::optional<std::string>, std::string> get() override;
  tl::expected<void, std::string> set(std::string_view text) override;

 private:
  keychain::Service service_;
};

// The slot of this process: the set-up's install-key service, else the program's own.
KeychainSlot& install_key_slot();

// Sends a checked body to the feedback service of the set-up; nothing, or the sentence to show.
[[nodiscard]] tl::expected<void, std::string> send_feedback(fin_core::ports::HttpClient& client,
                                                            fin_core::ports::KeyStore& slot,
                                                            const std::string& body);

}  // namespace marlow_desktop_lib::feedback
