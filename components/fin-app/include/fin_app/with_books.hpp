// fin_app/with_books.hpp: how an operation that waits on something slow (the bank proxy, a shared
// folder) reaches the books: it holds them for each piece of store work and lets them go
// between, so that no other command waits with it.
#pragma once
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace fin_app {

class App;

class WithBooks {
 public:
  // Runs the step once, with the books' lock held for it.
  using Hold = std::function<void(const std::function<void(App&)>&)>;
  explicit WithBooks(Hold hold) : hold_(std::move(hold)) {}
  // Books the caller already holds, for callers with no one else waiting on them.
  WithBooks(App& app)  // NOLINT(google-explicit-constructor)
      : hold_([&app](const std::function<void(App&)>& step) { step(app); }) {}

  // The step's answer, the books held while it runs.
  template <class Step>
  auto operator()(Step&& step) const -> std::invoke_result_t<Step&, App&> {
    std::optional<std::invoke_result_t<Step&, App&>> out;
    hold_([&](App& app) { out.emplace(step(app)); });
    return std::move(*out);
  }

 private:
  Hold hold_;
};

}  // namespace fin_app
