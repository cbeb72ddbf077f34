// secret_service.cpp: secrets in the Secret Service through libsecret.
//
// Items carry the attributes "service" and "account" under this program's own schema and are
// stored in the default collection, which persists across sessions (the session collection would
// lose the database key, and so the books, at logout).
#include <libsecret/secret.h>

#include <memory>

#include <fmt/format.h>

#include "build_info.hpp"
#include "fin_core/result.hpp"
#include "secret_backend.hpp"

namespace marlow_desktop_lib::keychain {

namespace {

// The schema is static because libsecret is handed its address on each call. With
// SECRET_SCHEMA_NONE the schema's name takes part in matching, so a changed bundle identifier
// would no longer find items stored under the old one. The entry with a null name ends the
// attribute list.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {MARLOW_BUNDLE_IDENTIFIER ".Secret",
                                       SECRET_SCHEMA_NONE,
                                       {
                                           {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       },
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
  return &kSchema;
}

struct FreeError {
  void operator()(GError* e) const { g_error_free(e); }
};
using Error = std::unique_ptr<GError, FreeError>;

// Passwords from libsecret need its own free function, which also clears the memory before
// releasing it.
struct FreePassword {
  void operator()(gchar* p) const { secret_password_free(p); }
};
using Password = std::unique_ptr<gchar, FreePassword>;

// Takes ownership of the error, which must not be null, and frees it on return. The message is
// copied first, so the caller must not touch the pointer afterwards.
std::string text_of(GError* error) {
  Error owned(error);
  return owned->message ? std::string(owned->message) : std::string("the secret service failed");
}

class SecretServiceStore final : public Backend {
 public:
  tl::expected<std::optional<std::string>, std::string> get(std::string_view service,
                                                            std::string_view account) override {
    // A string_view need not end in a null byte, but libsecret reads C strings, so copies are made
    // that outlive the call.
    const std::string s(service), a(account);
    GError* error = nullptr;
    // The attributes are passed as name and value pairs ended by nullptr. The compiler does not
    // check them against the schema, and without the final nullptr the call would read past its
    // arguments.
    Password found(secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(),
                                               "account", a.c_str(), nullptr));
    // A null password can mean a failure or a missing item, so the error has to be looked at
    // first.
    if (error != nullptr) return tl::unexpected(text_of(error));
    if (!found) return std::nullopt;
    return std::string(found.get());
  }

  tl::expected<void, std::string> set(std::string_view service, std::string_view account,
                                      std::string_view text) override {
    const std::string s(service), a(account), t(text);
    // The label is for people to read; lookups go by the attributes. Service "svc" and account
    // "key" give a label ending in "key (svc)".
    const std::string label = fmt::format("Marlow: {} ({})", a, s);
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), t.c_str(), nullptr, &error, "service",
        s.c_str(), "account", a.c_str(), nullptr);
    if (error != nullptr) return tl::unexpected(text_of(error));
    if (!stored) return tl::unexpected(std::string("the secret service did not store the item"));
    MARLOW_ASSIGN_OR_RETURN(auto back, get(service, account));
    // Catches a store that reported success but returns something else. Text with a null byte
    // inside also ends here: the five bytes "ab", null, "cd" are stored as "ab", which differs
    // from the text given.
    if (!back || *back != text) {
      return tl::unexpected(std::string("the secret service did not keep the item"));
    }
    return {};
  }

  tl::expected<void, std::string> remove(std::string_view service,
                                         std::string_view account) override {
    const std::string s(service), a(account);
    GError* error = nullptr;
    // The returned flag is ignored because it is false when nothing matched, and removing a
    // missing item counts as success.
    secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "account",
                               a.c_str(), nullptr);
    if (error != nullptr) return tl::unexpected(text_of(error));
    return {};
  }
};

}  // namespace

std::unique_ptr<Backend> secret_service() {
  GError* error = nullptr;
  // Opening a session proves that a service answers on the bus, not just that a bus exists.
  ::SecretService* const service =
      secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  // The reason is dropped: a null result is all the caller needs to choose another backend.
  if (error != nullptr) {
    g_error_free(error);
    return nullptr;
  }
  if (service == nullptr) return nullptr;
  // The reference was needed only for the probe; the store's password calls take no service
  // object.
  g_object_unref(service);
  return std::make_unique<SecretServiceStore>();
}

}  // namespace marlow_desktop_lib::keychain
