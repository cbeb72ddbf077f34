// avahi_browser.cpp: the DNS-SD browser over the avahi daemon. Avahi delivers its events on its
// own poll thread; resolved services wait in a queue that `take` empties.
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <cstring>
#include <mutex>

#include "fin_core/text.hpp"
#include "fin_scanner/discover.hpp"

namespace fin_scanner::discover {

namespace {

// Asks the avahi daemon for both service types and turns each service it resolves into an
// announcement. Control runs from start, which sets up the client and its browsers, to on_browse,
// which opens a resolver per new service, to on_resolve, which queues the result. Those callbacks
// run on avahi's poll thread while take runs on the caller's, so the queue between them is guarded
// by a mutex. Destruction stops that thread before anything it uses is freed.
constexpr const char* kPlainType = "_uscan._tcp";
constexpr const char* kTlsType = "_uscans._tcp";

// The value of TXT key `key` (exact case), the first entry that has it; a key without "=" has
// the empty value.
std::optional<std::string> txt_value(AvahiStringList* txt, std::string_view key) {
  for (AvahiStringList* e = txt; e != nullptr; e = avahi_string_list_get_next(e)) {
    // TXT entries are arbitrary bytes, so the entry is read by its size and not up to a NUL.
    const std::string_view entry(reinterpret_cast<const char*>(avahi_string_list_get_text(e)),
                                 avahi_string_list_get_size(e));
    const auto eq = entry.find('=');
    // For "rs=/eSCL" the key is the two characters before the "="; without a "=", substr takes the
    // whole entry as the key.
    if (entry.substr(0, eq) != key) continue;
    if (eq == std::string_view::npos) return std::string();
    return fin_core::text::valid_utf8(entry.substr(eq + 1));
  }
  return std::nullopt;
}

class AvahiBrowser final : public Browser {
 public:
  // The order matters: once the thread has stopped, no callback can touch the client or this
  // object, and the client goes before the poll it was built on. The null checks cover a start
  // that failed halfway.
  ~AvahiBrowser() override {
    if (poll_ != nullptr) avahi_threaded_poll_stop(poll_);
    if (client_ != nullptr) avahi_client_free(client_);  // frees its browsers and resolvers
    if (poll_ != nullptr) avahi_threaded_poll_free(poll_);
  }

  bool start() {
    poll_ = avahi_threaded_poll_new();
    if (poll_ == nullptr) return false;
    int error = 0;
    // With no flags set, creation fails when no daemon is running, which is how avahi_browser
    // comes to return null.
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AvahiClientFlags(0), nullptr,
                               nullptr, &error);
    if (client_ == nullptr) return false;
    // A type whose browse cannot start is left out; the other still runs.
    for (const char* type : {kPlainType, kTlsType})
      (void)avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type, nullptr,
                                      AvahiLookupFlags(0), &AvahiBrowser::on_browse, this);
    // The thread starts last, so the browsers above are created without taking the poll's lock.
    return avahi_threaded_poll_start(poll_) == 0;
  }

  std::vector<Announcement> take() override {
    std::lock_guard lock(mutex_);
    return std::exchange(waiting_, {});
  }

 private:
  static void on_browse(AvahiServiceBrowser* b, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type,
                        const char* domain, AvahiLookupResultFlags, void* self) {
    if (event != AVAHI_BROWSER_NEW) return;  // removals and the rest are dropped
    (void)avahi_service_resolver_new(avahi_service_browser_get_client(b), interface, protocol, name,
                                     type, domain, AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0),
                                     &AvahiBrowser::on_resolve, self);
  }

  static void on_resolve(AvahiServiceResolver* r, AvahiIfIndex, AvahiProtocol,
                         AvahiResolverEvent event, const char* name, const char* type, const char*,
                         const char* host_name, const AvahiAddress* address, uint16_t port,
                         AvahiStringList* txt, AvahiLookupResultFlags, void* self) {
    if (event == AVAHI_RESOLVER_FOUND && name != nullptr && type != nullptr) {
      std::vector<std::string> addresses;
      if (address != nullptr) {
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        if (avahi_address_snprint(text, sizeof text, address) != nullptr)
          addresses.emplace_back(text);
      }
      // An IPv6 address is no use to host_for, which then falls back to the host name; a service
      // with neither is dropped.
      if (auto host = host_for(addresses, host_name != nullptr ? host_name : "")) {
        Announcement a;
        a.name = fin_core::text::valid_utf8(name);
        a.host = std::move(*host);
        a.rs = txt_value(txt, "rs");
        a.ty = txt_value(txt, "ty");
        a.uuid = txt_value(txt, "uuid");
        if (!a.uuid) a.uuid = txt_value(txt, "UUID");
        a.is = txt_value(txt, "is");
        a.duplex = txt_value(txt, "duplex");
        a.port = port;
        a.tls = std::strcmp(type, kTlsType) == 0;
        auto& browser = *static_cast<AvahiBrowser*>(self);
        std::lock_guard lock(browser.mutex_);
        browser.waiting_.push_back(std::move(a));
      }
    }
    // Runs on failure as well as success: a resolver serves for one answer, and one left alive
    // would go on reporting changes.
    avahi_service_resolver_free(r);
  }

  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  std::mutex mutex_;
  std::vector<Announcement> waiting_;
};

}  // namespace

std::unique_ptr<Browser> avahi_browser() {
  auto browser = std::make_unique<AvahiBrowser>();
  if (!browser->start()) return nullptr;
  return browser;
}

}  // namespace fin_scanner::discover
