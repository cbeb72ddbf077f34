// fin_app/books/trash.hpp: deleting lines into Recently deleted, listing it and purging it.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_db/trash.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::trash {

// Moves the lines to Recently deleted, all or none (a missing line or a closed month refuses
// the list); releases the other leg of a deleted netted pair. The number moved.
Result<std::uint64_t> delete_transactions(App& app, std::span<const std::int64_t> ids);

// Newest deletion first, after purging what is past the 30 days.
Result<std::vector<fin_db::trash::TrashedTxn>> recently_deleted(App& app);

Result<void> purge_old_trash(App& app);

}  // namespace fin_app::trash
