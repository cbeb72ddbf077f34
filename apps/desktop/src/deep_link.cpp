// deep_link.cpp: the open-URL event and the single-instance callback.
#include "deep_link.hpp"

#include "bank_links.hpp"
#include "fin_app/banks/bank.hpp"
#include "fin_core/json.hpp"
#include "shell/shell.hpp"

namespace marlow_desktop_lib::deep_link {

// Links reach `dispatch` by two ways: the listener takes those delivered while the program runs,
// and the start links are passed straight in once it is registered.
void setup(shell::Shell& app) {
  app.listen(std::string(shell::Shell::open_url_event), [&app](const std::string& payload) {
    const auto parsed = fin_core::json::parse(payload);
    if (!parsed || !parsed->is_array()) return;  // a payload that does not read is ignored
    std::vector<std::string> links;
    for (const auto& link : *parsed) {
      // An entry that is not a string is dropped and the rest still count: ["a", 5] delivers one
      // link. An empty list still goes on, so the window comes forward.
      if (link.is_string()) links.push_back(link.get<std::string>());
    }
    dispatch(app, links);
  });
  if (!app.start_links().empty()) dispatch(app, app.start_links());
}

void dispatch(shell::Shell& app, const std::vector<std::string>& links) {
  app.show_main_window();
  if (auto got = bank::take_return(*bank::links_of(app), links))
    app.emit(plaid_link_event, fin_core::json::write(fin_plaid::link::to_json(*got)));
}

void on_second_start(shell::Shell& app, const std::vector<std::string>& args, const std::string&) {
  // These links join the running copy's own through the listener that `setup` registered.
  app.open_urls(shell::links_in(args));
  app.show_main_window();
}

}  // namespace marlow_desktop_lib::deep_link
