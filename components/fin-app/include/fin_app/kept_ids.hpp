// fin_app/kept_ids.hpp: the ids a record is given when it lacks them (the household's people and
// streams, the base plan's goals), written back where the books are written, so that reads on any
// connection, which may not write, answer the same ids each time.
#pragma once
#include "fin_app/app_error.hpp"

namespace fin_app {

class App;

// When the writer opens the books, after a restore and after a partner's changes are applied.
// Writes nothing when every record has its ids.
Result<void> keep_ids(App& app);

}  // namespace fin_app
