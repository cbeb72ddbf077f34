// read.hpp: the strict reading of records that remembers where in the text each value sits, so a
// fault can name its line and column. Private to fin-plaid.
#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plaid::read {

using fin_core::json::Json;
using fin_core::json::Path;

struct Fault {
  std::string message;
  Path path;            // the value the message is about
  bool placed = false;  // the message names its place already
};

template <class T>
using Read = tl::expected<T, Fault>;

// The message with the place of its value in `text`.
std::string describe(std::string_view text, const Fault& fault);

Path child(const Path& at, fin_core::json::Step step);

// The fields of one record at `at`: an object, or an array of its values in field order.
class Fields {
 public:
  [[nodiscard]] static Read<Fields> of(const Json& v, const Path& at,
                                       std::initializer_list<std::string_view> fields);

  Read<std::string> text(std::string_view name) const;  // required
  Read<std::string> text_or_empty(std::string_view name) const;
  Read<std::optional<std::string>> text_or_null(std::string_view name) const;
  Read<bool> flag_or(std::string_view name, bool absent) const;
  Read<double> number(std::string_view name) const;  // required
  // The field as given, null included; none when absent.
  const Json* raw(std::string_view name) const { return record_.get(name); }
  // A field that may be absent (none) but not null.
  Read<const Json*> present(std::string_view name) const;
  // A list: empty when absent; each element read by `one`.
  template <class T, class One>
  Read<std::vector<T>> list(std::string_view name, One one) const {
    auto v = present(name);
    if (!v) return tl::unexpected(std::move(v.error()));
    std::vector<T> out;
    if (*v == nullptr) return out;
    if (!(*v)->is_array()) return fault(name, expected(name, "a sequence"));
    out.reserve((*v)->size());
    const Path at = path_of(name);
    for (std::size_t i = 0; i < (*v)->size(); ++i) {
      auto item = one((**v)[i], child(at, i));
      if (!item) return tl::unexpected(std::move(item.error()));
      out.push_back(std::move(*item));
    }
    return out;
  }

  Path path_of(std::string_view name) const;
  // A fault about the field when it is there, else about the record.
  tl::unexpected<Fault> fault(std::string_view name, std::string message) const;
  static std::string expected(std::string_view name, std::string_view what);

 private:
  Fields(fin_core::json::Record record, Path at, std::vector<std::string_view> fields, bool array)
      : record_(std::move(record)), at_(at), fields_(std::move(fields)), array_(array) {}

  template <class T>
  Read<T> lift(std::string_view name, tl::expected<T, std::string> got) const {
    if (!got) return fault(name, std::move(got.error()));
    return std::move(*got);
  }

  fin_core::json::Record record_;
  Path at_;
  std::vector<std::string_view> fields_;
  bool array_;
};

// Moves a read value into `slot`; false, with the fault kept, when it did not read. Chained with
// && so the first fault stops a record.
template <class T, class U>
bool take(Read<T> got, U& slot, std::optional<Fault>& fault) {
  if (!got) {
    fault = std::move(got.error());
    return false;
  }
  slot = std::move(*got);
  return true;
}

// A whole text as one JSON object; the strict reader's message otherwise.
Read<Json> object_text(std::string_view text);

}  // namespace fin_plaid::read
