// commands/import/records.hpp: how the import tables read a column pick of the mapping screen.
#pragma once
#include "dispatch.hpp"
#include "fin_app/import/column_map.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_app::csv_mapping::ColumnPick>
    : RecordReader<fin_app::csv_mapping::ColumnPick, &fin_app::csv_mapping::read_pick> {};

}  // namespace marlow_desktop_lib
