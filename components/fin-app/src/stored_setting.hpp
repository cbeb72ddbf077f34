// stored_setting.hpp: a setting kept as JSON text, read so that a store failure fails the read
// and text that does not read is told apart from an absent setting: reads show it as empty;
// changes either refuse it rather than write over what was kept, or, for settings whose
// unreadable text counts as empty, write over it and leave the text replaced in the log.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "fin_app/app_error.hpp"
#include "fin_db/db.hpp"
#include "fin_log/log.hpp"

namespace fin_app::stored {

template <class T>
struct Stored {
  T value{};                              // empty when absent or unreadable
  std::optional<std::string> unreadable;  // the reader's message
  std::string text;                       // the stored text, kept while it does not read
};

// `read` takes the stored text and answers tl::expected<T, std::string>.
template <class T, class Reader>
Result<Stored<T>> read(const fin_db::Db& db, std::string_view key, Reader&& read_text) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(db.get_setting(key)));
  Stored<T> out;
  if (!text) return out;
  if (auto value = read_text(*text)) {
    out.value = std::move(*value);
  } else {
    out.unreadable = std::move(value.error());
    out.text = std::move(*text);
  }
  return out;
}

// The value to change; "{what}: {message}" while the stored text does not read.
template <class T>
Result<T> to_change(Result<Stored<T>> stored, std::string_view what) {
  if (!stored) return tl::unexpected(stored.error());
  if (stored->unreadable) return fail(fmt::format("{}: {}", what, *stored->unreadable));
  return std::move(stored->value);
}

// The value to change of a setting whose unreadable text counts as empty, so that the change
// writes over it; the text it replaces goes to the log ("{what}: {message}; ...").
template <class T>
Result<T> replacing(Result<Stored<T>> stored, std::string_view what) {
  if (!stored) return tl::unexpected(stored.error());
  if (stored->unreadable)
    fin_log::warn("fin_app::settings", "{}: {}; a change writes over the saved text: {}", what,
                  *stored->unreadable, stored->text);
  return std::move(stored->value);
}

}  // namespace fin_app::stored
