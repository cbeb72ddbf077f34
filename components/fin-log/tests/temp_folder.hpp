#pragma once
#include "fin_core/testing/temp_folder.hpp"

namespace fin_log::testing {

using fin_core::testing::read_file;
using fin_core::testing::TempFolder;
using fin_core::testing::write_file;

}  // namespace fin_log::testing
