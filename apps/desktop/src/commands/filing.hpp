// commands/filing.hpp: the filing status as the tax and calculator commands read it.
#pragma once
#include "dispatch.hpp"
#include "fin_plan/tax/federal.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_plan::tax::federal::FilingStatus>
    : RecordReader<fin_plan::tax::federal::FilingStatus,
                   &fin_plan::tax::federal::filing_from_json> {};

}  // namespace marlow_desktop_lib
