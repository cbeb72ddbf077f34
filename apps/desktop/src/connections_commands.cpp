// connections_commands.cpp: where the Connections page's rows go, from the build's services.
#include "connections_commands.hpp"

#include "fin_ai/catalog.hpp"
#include "fin_app/banks/connections.hpp"
#include "services.hpp"

namespace marlow_desktop_lib {

std::string host_of(std::string_view address) {
  const auto scheme = address.find("://");
  if (scheme == std::string_view::npos) return "";
  std::string_view rest = address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  if (rest.starts_with('[')) return std::string(rest.substr(0, rest.find(']') + 1));
  return std::string(rest.substr(0, rest.find(':')));
}

namespace {

// Where the catalogue's model files come from; none when it gives no addresses.
std::string model_files_host() {
  for (const auto& entry : fin_ai::catalog::Catalog::builtin().models)
    if (entry.url) return host_of(*entry.url);
  return "";
}

}  // namespace

// A service this build names no address for has no host, and so no row.
Reply<fin_app::connections::Connections> connections(Books& books) {
  const services::Settings build = services::current();
  fin_app::connections::Hosts hosts;
  hosts.model_files = model_files_host();
  hosts.cloud_ai = host_of(build.ai_cloud_url);
  hosts.feedback = host_of(build.feedback_url);
  hosts.updates = host_of(build.update_url);
  hosts.bank_sync = host_of(build.bank_proxy_url);
  return reply(fin_app::connections::connections(*books.lock(), hosts));
}

}  // namespace marlow_desktop_lib
