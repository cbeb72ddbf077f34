// fin_app/activity.hpp: the AI activity log, shared with the threads that run model tasks.
#pragma once
#include <deque>

#include <memory>

#include "fin_core/guarded.hpp"

namespace fin_app::activity {

// One model call as the log shows it; filled in by the AI engine.
struct ActivityEntry {};

using ActivityLog = std::shared_ptr<fin_core::Guarded<std::deque<ActivityEntry>>>;

}  // namespace fin_app::activity
