// dispatch.hpp: how a page request reaches its command: the logging and counting wrapper, the
// argument readers, and reading a request's parameters in order (commands/registry.hpp builds
// the rows that use them).
//
// A command reads its parameters by their camelCase keys, stops at the first that does not
// read, calls its operation and answers with the value written as JSON, or with the message
// for the user.
#pragma once
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "fin_app/app.hpp"
#include "fin_core/day.hpp"
#include "fin_core/grain.hpp"
#include "fin_core/json.hpp"
#include "fin_core/json_answer.hpp"
#include "fin_db/sides.hpp"
#include "lib.hpp"
#include "shell/ipc.hpp"
#include "shell/shell.hpp"
#include "shell/worker_pool.hpp"

namespace marlow_desktop_lib {

// A command's answer: its value, or its refusal (the message the page shows unchanged, and its
// kind).
template <class T>
using Reply = tl::expected<T, shell::Refusal>;

// An application result as a command's answer; the error keeps its kind.
template <class T>
Reply<T> reply(fin_app::Result<T> result) {
  return std::move(result).map_error(
      [](const fin_app::AppError& e) { return shell::Refusal(e.text(), std::string(e.kind())); });
}

// A result whose error is the user's text as a command's answer.
template <class T>
Reply<T> reply(tl::expected<T, std::string> result) {
  return std::move(result).map_error(
      [](std::string&& text) { return shell::Refusal(std::move(text)); });
}

// An optional text as the operations take it.
inline std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Wraps the command handler: logs every name but `client_log` at info level under the target
// "cmd" (before it is matched, so unknown names are logged too), offers every name to `count`,
// then hands the request on.
shell::InvokeHandler logged(shell::InvokeHandler handler,
                            std::function<void(std::string_view)> count);

// One request on its way to its command.
struct Call {
  shell::Shell& app;
  std::string_view command;
  shell::IpcArgs args;  // the arguments' JSON text as sent, and a file sent raw
  shell::Responder responder;
};

// "invalid args `{key}` for command `{command}`: {detail}".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail);
// The refusal of a command whose injected state is not placed yet.
std::string state_not_managed(std::string_view key, std::string_view command);

// What reading one parameter gives: the value, or the reader's description of the fault.
template <class T>
using ArgRead = tl::expected<T, std::string>;

// The JSON reader of one parameter type.
template <class T>
struct ArgReader;

using Json = fin_core::json::Json;

// "invalid type: integer `5`, expected a string".
using fin_core::json::invalid_type;

template <>
struct ArgReader<std::string> {
  static ArgRead<std::string> read(const Json& value);
};
template <>
struct ArgReader<bool> {
  static ArgRead<bool> read(const Json& value);
};
// Any JSON number, whole or not.
template <>
struct ArgReader<double> {
  static ArgRead<double> read(const Json& value);
};

namespace detail {
// The whole number `value` holds, when it is one; none for any other kind.
std::optional<std::int64_t> as_signed(const Json& value);
std::optional<std::uint64_t> as_unsigned(const Json& value);
// "integer `{}`" of a whole number, for the out-of-range message.
std::string integer_text(const Json& value);
}  // namespace detail

template <class T>
requires(std::integral<T> && !std::same_as<T, bool>) struct ArgReader<T> {
  static ArgRead<T> read(const Json& value) {
    const std::string name = fmt::format("{}{}", std::is_signed_v<T> ? 'i' : 'u', sizeof(T) * 8);
    if (!value.is_number_integer()) return tl::unexpected(invalid_type(value, name));
    bool fits = false;
    T out{};
    if (const auto s = detail::as_signed(value)) {
      fits = std::in_range<T>(*s);
      if (fits) out = static_cast<T>(*s);
    } else if (const auto u = detail::as_unsigned(value)) {
      fits = std::in_range<T>(*u);
      if (fits) out = static_cast<T>(*u);
    }
    if (!fits) {
      return tl::unexpected(
          fmt::format("invalid value: {}, expected {}", detail::integer_text(value), name));
    }
    return out;
  }
};

template <class T>
struct ArgReader<std::vector<T>> {
  static ArgRead<std::vector<T>> read(const Json& value) {
    if (!value.is_array()) return tl::unexpected(invalid_type(value, "a sequence"));
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& item : value) {
      MARLOW_ASSIGN_OR_RETURN(auto one, ArgReader<T>::read(item));
      out.push_back(std::move(one));
    }
    return out;
  }
};

// A list element that may be null (a split part without an owner of its own).
template <class T>
struct ArgReader<std::optional<T>> {
  static ArgRead<std::optional<T>> read(const Json& value) {
    if (value.is_null()) return std::optional<T>();
    MARLOW_ASSIGN_OR_RETURN(auto inner, ArgReader<T>::read(value));
    return std::optional<T>(std::move(inner));
  }
};

// The program's own records, read by their own readers.
template <class T, auto ReadRecord>
struct RecordReader {
  static ArgRead<T> read(const Json& value) { return ReadRecord(value); }
};
// Each area's records have their readers beside its tables (commands/<area>/records.hpp).

// Values the operations' own readers take from a text: a day, a period length, a side to count.
// The text must be a string; a text the reader refuses gives the reader's message as it is,
// without the "invalid args" frame, as the operation gave it when it read the text itself.
template <>
struct ArgReader<fin_core::day::Day> {
  static ArgRead<fin_core::day::Day> from_text(std::string_view text);
};
template <>
struct ArgReader<fin_core::grain::Grain> {
  static ArgRead<fin_core::grain::Grain> from_text(std::string_view text);
};
// "personal" or "business"; none (both sides) for an empty text, "all", null or no key.
template <>
struct ArgReader<std::optional<fin_db::sides::Side>> {
  static ArgRead<std::optional<fin_db::sides::Side>> from_text(std::string_view text);
};
// "personal" or "business" only.
template <>
struct ArgReader<fin_db::sides::Side> {
  static ArgRead<fin_db::sides::Side> from_text(std::string_view text);
};
template <class T>
concept ReadFromText = requires(std::string_view text) {
  { ArgReader<T>::from_text(text) } -> std::same_as<ArgRead<T>>;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The arguments of one request, read key by key. The text is parsed on the first read, so a
// command without JSON parameters accepts any body. A file sent raw (`upload`) is the parameter
// `bytes`; it is moved out when read.
class Args {
 public:
  Args(std::string_view command, std::string_view text,
       std::optional<std::vector<std::uint8_t>>* upload = nullptr)
      : command_(command), text_(text), upload_(upload) {}

  // The parameter `key`: a missing or null optional reads as none; keys are matched exactly.
  template <class T>
  ArgRead<T> read(std::string_view key) {
    MARLOW_ASSIGN_OR_RETURN(auto sent, read_sent<T>(key));
    return finish<T>(std::move(sent));
  }

  // What the first reading of a parameter keeps: its value, or, for a value its own reader takes
  // from a text, the text (none for an absent optional), so that a request is refused for a key
  // missing or of the wrong kind before any text is judged, as the operation judged them.
  template <class T>
  using Sent = std::conditional_t<ReadFromText<T>, std::optional<std::string>, T>;

  template <class T>
  ArgRead<Sent<T>> read_sent(std::string_view key) {
    if constexpr (ReadFromText<T>) {
      MARLOW_ASSIGN_OR_RETURN(auto found, find(key));
      const Json* value = found;
      if constexpr (IsOptional<T>::value) {
        if (value == nullptr || value->is_null()) return std::optional<std::string>();
      }
      if (value == nullptr) return tl::unexpected(missing(key));
      auto text = ArgReader<std::string>::read(*value);
      if (!text) return tl::unexpected(invalid_args(key, command_, text.error()));
      return std::optional<std::string>(std::move(*text));
    } else {
      return read_value<T>(key);
    }
  }

  // The value from what `read_sent` kept: a text through its reader, whose refusal is the
  // reader's message as it is.
  template <class T>
  static ArgRead<T> finish(Sent<T>&& sent) {
    if constexpr (ReadFromText<T>) {
      if (!sent) return T{};
      return ArgReader<T>::from_text(*sent);
    } else {
      return std::move(sent);
    }
  }

 private:
  template <class T>
  ArgRead<T> read_value(std::string_view key) {
    if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
      if (key == kUploadKey && upload_ != nullptr && upload_->has_value()) return take_upload();
    }
    MARLOW_ASSIGN_OR_RETURN(auto found, find(key));
    const Json* value = found;
    if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
      if (key == kUploadKey && listed_bytes_) {
        std::vector<std::uint8_t> bytes = std::move(*listed_bytes_);
        listed_bytes_.reset();
        return bytes;
      }
    }
    if constexpr (IsOptional<T>::value) {
      if (value == nullptr || value->is_null()) return T{};
      auto inner = ArgReader<typename T::value_type>::read(*value);
      if (!inner) return tl::unexpected(invalid_args(key, command_, inner.error()));
      return T(std::move(*inner));
    } else {
      if (value == nullptr) return tl::unexpected(missing(key));
      auto read = ArgReader<T>::read(*value);
      if (!read) return tl::unexpected(invalid_args(key, command_, read.error()));
      return read;
    }
  }

  // The key's value; nullptr when absent. Fails when the body is no JSON at all (the request
  // carried bytes), or when a key repeats in the key's own value or the key itself repeats.
  ArgRead<const Json*> find(std::string_view key);
  // The refusal of a required key that was not sent.
  std::string missing(std::string_view key) const {
    return invalid_args(key, command_,
                        fmt::format("command {} missing required key {}", command_, key));
  }
  // The raw file; refused when the JSON arguments name `bytes` as well.
  ArgRead<std::vector<std::uint8_t>> take_upload();

  static constexpr std::string_view kUploadKey = "bytes";
  enum class Form { Unread, Json, Bytes, Refused };
  std::string_view command_;
  std::string_view text_;
  std::optional<std::vector<std::uint8_t>>* upload_;
  Form form_ = Form::Unread;
  Json value_;
  // The parameter `bytes` when the body sent it as a list of byte values: kept apart from
  // `value_`, whose array would take some twenty times the memory.
  std::optional<std::vector<std::uint8_t>> listed_bytes_;
  std::string refusal_;
  // For each key of the body, the first key repeated within its value (itself, when it repeats).
  std::map<std::string, std::string, std::less<>> repeats_;
};

// The value of a command's answer as JSON: records by their own writers, lists as arrays, an
// absent value as null.
template <class T>
fin_core::json::OrderedJson to_answer(const T& value) {
  return fin_core::json::answer_of(value);
}

// The reply as the shell carries it: the value as JSON text (null for none), or the message.
template <class T>
shell::IpcReply to_ipc(Reply<T> answer) {
  if (!answer) return tl::unexpected(std::move(answer.error()));
  if constexpr (std::is_void_v<T>) {
    return std::string("null");
  } else if constexpr (std::is_same_v<T, Json>) {
    return fin_core::json::write(*answer);
  } else {
    return fin_core::json::write(to_answer(*answer));
  }
}

// "The command failed: {}", the answer of a quick command that threw.
std::string command_failed(const std::exception& e);

namespace detail {

// Reads the parameters in order, then judges the texts that their own readers take, in order,
// then calls `run` with them. The first parameter that does not read is the answer, and `run` is
// not called.
template <class R, class... P, class Run>
shell::IpcReply run_command(std::string_view command, shell::IpcArgs& sent, Run run,
                            std::span<const std::string_view> keys) {
  Args args(command, sent.json, &sent.bytes);
  std::tuple<std::optional<Args::Sent<P>>...> read_values;
  std::tuple<std::optional<P>...> values;
  std::optional<std::string> failure;
  const auto keep = [&](auto& slot, auto&& value) {
    if (!value) {
      failure = std::move(value.error());
      return false;
    }
    slot.emplace(std::move(*value));
    return true;
  };
  const auto read = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
    using T = std::tuple_element_t<I, std::tuple<P...>>;
    return keep(std::get<I>(read_values), args.read_sent<T>(keys[I]));
  };
  const auto finish = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
    using T = std::tuple_element_t<I, std::tuple<P...>>;
    return keep(std::get<I>(values), Args::finish<T>(std::move(*std::get<I>(read_values))));
  };
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((read(std::integral_constant<std::size_t, I>{}) && ...) &&
           (finish(std::integral_constant<std::size_t, I>{}) && ...));
  }
  (std::index_sequence_for<P...>{});
  if (failure) return tl::unexpected(std::move(*failure));
  return to_ipc<R>(std::apply([&](auto&... value) { return run(std::move(*value)...); }, values));
}

// A quick command's reply; one that throws is answered with its description, and the lock it
// held is free again.
template <class R, class... P, class Run>
shell::IpcReply run_quick(Call& call, Run run, std::span<const std::string_view> keys) {
  try {
    return run_command<R, P...>(call.command, call.args, std::move(run), keys);
  } catch (const std::exception& e) {
    return tl::unexpected(command_failed(e));
  }
}

}  // namespace detail

// The books behind their lock, from the managed state; none before the setup step placed them.
std::shared_ptr<Books> books_of(shell::Shell& app);

}  // namespace marlow_desktop_lib
