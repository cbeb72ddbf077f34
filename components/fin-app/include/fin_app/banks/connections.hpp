// fin_app/banks/connections.hpp: every way the program reaches outside this computer, and whether
// the current settings switch each on. Built afresh from the settings on each call; changes
// nothing.
#pragma once
#include <string>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::connections {

struct Connection {
  std::string name;
  std::string host;
  std::string sends;
  std::string when;
  bool in_use = false;
};

struct Connections {
  // No row is in use but those on this computer and the two that run in every mode.
  bool private_mode = true;
  std::vector<Connection> items;  // the twelve rows in their order, less those out of reach
};

// Where the rows go: the maker's services as the build names them, and outside sites. A
// service the build names no host for is out of its reach, and its rows are left out.
struct Hosts {
  std::string model_files;
  std::string cloud_ai;
  std::string feedback;  // feedback, usage statistics and the Monday notice
  std::string updates;
  std::string bank_sync;  // the maker's bank sync service, in front of the aggregator
  std::string aggregator = "plaid.com";
  std::string company_examples[2] = {"netflix.com", "verizon.com"};
};

// The page; the message of the first setting that does not read.
Result<Connections> connections(const App& app, const Hosts& hosts);

// {"name","host","sends","inUse","when"} and {"private","items"}.
fin_core::json::OrderedJson to_json(const Connection& row);
fin_core::json::OrderedJson to_json(const Connections& page);

}  // namespace fin_app::connections
