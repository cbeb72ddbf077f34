// connections_commands.hpp: the Connections page's command.
#pragma once
#include <string>
#include <string_view>

#include "dispatch.hpp"
#include "fin_app/banks/connections.hpp"

namespace marlow_desktop_lib {

// The host name of a web address ("https://user@host:8443/path" → "host"); empty for none.
std::string host_of(std::string_view address);

// The page, with the hosts of the maker's services as this build names them.
Reply<fin_app::connections::Connections> connections(Books& books);

}  // namespace marlow_desktop_lib
