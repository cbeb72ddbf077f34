// fin_app/ai/model.hpp: the model completer as the features know it.
#pragma once
#include "fin_core/ports/completer.hpp"

namespace fin_app::model {

using fin_core::ports::Completer;

}  // namespace fin_app::model
