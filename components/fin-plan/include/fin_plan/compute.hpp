// fin_plan/compute.hpp: the pool of threads on which a simulation runs its trials' projections.
#pragma once
#include "fin_core/compute.hpp"

namespace fin_plan::compute {

using fin_core::compute::Pool;

}  // namespace fin_plan::compute
