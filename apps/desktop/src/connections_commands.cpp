// connections_commands.cpp: where the Connections page's rows go, from the build's services.
#include "connections_commands.hpp"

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

// A service this build does not name still gets a row, saying so.
std::string service_host(std::string_view address) {
  std::string host = host_of(address);
  return host.empty() ? std::string("Not set up in this build") : host;
}

}  // namespace

Reply<fin_app::connections::Connections> connections(Books& books) {
  const services::Settings build = services::current();
  fin_app::connections::Hosts hosts;
  hosts.model_files = service_host(MARLOW_MODEL_FILES_URL);
  hosts.cloud_ai = service_host(build.ai_cloud_url);
  hosts.feedback = service_host(build.feedback_url);
  hosts.updates = service_host(build.update_url);
  return reply(books.read(
      [&](const fin_app::App& app) { return fin_app::connections::connections(app, hosts); }));
}

}  // namespace marlow_desktop_lib
