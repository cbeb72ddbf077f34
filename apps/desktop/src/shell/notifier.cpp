// notifier.cpp: notifications over the session bus.
#include "shell/notifier.hpp"

#include <gio/gio.h>

namespace marlow_desktop_lib::shell {

namespace {

// The error's text without the bus's "GDBus.Error:name: " prefix.
std::string message_of(GError* error) {
  g_dbus_error_strip_remote_error(error);
  std::string text = error->message;
  g_error_free(error);
  return text;
}

class DesktopNotifier final : public fin_core::ports::Notifier {
 public:
  tl::expected<void, std::string> show(std::string_view title, std::string_view body) override {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) return tl::unexpected(message_of(error));
    // A string_view need not end in a NUL, but the "s" format reads C strings, so both texts are
    // copied.
    const std::string title_text(title);
    const std::string body_text(body);
    GVariantBuilder actions;
    // Both containers stay empty, yet need their exact type; `g_variant_new` ends the builders
    // itself.
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Blocks the calling thread until the service answers or the timeout passes. The call consumes
    // the floating arguments, so they need no unref.
    GVariant* answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify",
        g_variant_new("(susssasa{sv}i)", "Marlow", 0u, "", title_text.c_str(), body_text.c_str(),
                      &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &error);
    // Released before the answer is checked, so failure and success both drop the reference.
    g_object_unref(bus);
    if (answer == nullptr) return tl::unexpected(message_of(error));
    g_variant_unref(answer);
    return {};
  }

 private:
  static constexpr int kTimeoutMs = 5000;
};

}  // namespace

std::unique_ptr<fin_core::ports::Notifier> desktop_notifier() {
  return std::make_unique<DesktopNotifier>();
}

}  // namespace marlow_desktop_lib::shell
