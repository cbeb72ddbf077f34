// overloaded.hpp: one visitor out of several lambdas, for std::visit.
#pragma once

namespace fin_app {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace fin_app
