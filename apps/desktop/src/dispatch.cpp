// dispatch.cpp: the wrapper, the argument readers' texts and the record readers.
#include "dispatch.hpp"

#include "fin_app/app_error.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/days.hpp"
#include "fin_log/log.hpp"

namespace marlow_desktop_lib {

shell::InvokeHandler logged(shell::InvokeHandler handler,
                            std::function<void(std::string_view)> count) {
  return [handler = std::move(handler), count = std::move(count)](
             std::string_view command, shell::IpcArgs args, shell::Responder responder) {
    // The page's own log lines are written by their command; logging their name would double
    // every one of them.
    if (command != "client_log") fin_log::info("cmd", command);
    if (count) count(command);
    return handler(command, std::move(args), std::move(responder));
  };
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail);
}

std::string state_not_managed(std::string_view key, std::string_view command) {
  return fmt::format(
      "state not managed for field `{}` on command `{}`. You must call `.manage()` before using "
      "this command",
      key, command);
}

std::string command_failed(const std::exception& e) {
  return fmt::format("The command failed: {}", e.what());
}

std::shared_ptr<Books> books_of(shell::Shell& app) {
  return app.state().shared<Books>();
}

namespace detail {

std::optional<std::int64_t> as_signed(const Json& value) {
  if (value.is_number_unsigned()) return std::nullopt;
  if (!value.is_number_integer()) return std::nullopt;
  return value.get<std::int64_t>();
}

std::optional<std::uint64_t> as_unsigned(const Json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  return value.get<std::uint64_t>();
}

std::string integer_text(const Json& value) {
  if (const auto u = as_unsigned(value)) return fmt::format("integer `{}`", *u);
  return fmt::format("integer `{}`", value.get<std::int64_t>());
}

}  // namespace detail

ArgRead<std::string> ArgReader<std::string>::read(const Json& value) {
  if (!value.is_string()) return tl::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

ArgRead<bool> ArgReader<bool>::read(const Json& value) {
  if (!value.is_boolean()) return tl::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

ArgRead<double> ArgReader<double>::read(const Json& value) {
  if (!value.is_number()) return tl::unexpected(invalid_type(value, "f64"));
  return value.get<double>();
}

ArgRead<fin_core::day::Day> ArgReader<fin_core::day::Day>::from_text(std::string_view text) {
  return fin_app::parse_day(text).map_error([](const fin_app::AppError& e) { return e.text(); });
}

ArgRead<fin_core::grain::Grain> ArgReader<fin_core::grain::Grain>::from_text(
    std::string_view text) {
  return fin_app::grain_of(text).map_error([](const fin_app::AppError& e) { return e.text(); });
}

ArgRead<std::optional<fin_db::sides::Side>>
ArgReader<std::optional<fin_db::sides::Side>>::from_text(std::string_view text) {
  return fin_app::business::side_filter(text).map_error(
      [](const fin_app::AppError& e) { return e.text(); });
}

ArgRead<fin_db::sides::Side> ArgReader<fin_db::sides::Side>::from_text(std::string_view text) {
  return fin_app::business::side_named(text).map_error(
      [](const fin_app::AppError& e) { return e.text(); });
}

ArgRead<std::vector<std::uint8_t>> Args::take_upload() {
  auto named = find(kUploadKey);
  // Bytes both ways would leave one of them silently unused.
  if (named && *named != nullptr) {
    return tl::unexpected(
        invalid_args(kUploadKey, command_, fmt::format("duplicate field `{}`", kUploadKey)));
  }
  std::vector<std::uint8_t> bytes = std::move(**upload_);
  upload_->reset();
  return bytes;
}

ArgRead<const Json*> Args::find(std::string_view key) {
  if (form_ == Form::Unread) {
    // A body that is no JSON at all arrived as bytes. A repeated key is refused rather than
    // having one of the two silently win, but only by a parameter that reads it. The text is
    // parsed once: only a failed parse asks whether it was JSON at all.
    if (auto parsed =
            fin_core::json::parse_noting_repeats(text_, repeats_, kUploadKey, listed_bytes_)) {
      value_ = std::move(*parsed);
      form_ = Form::Json;
    } else {
      // What a parse that failed part-way noted is no argument.
      repeats_.clear();
      listed_bytes_.reset();
      if (!Json::accept(text_.begin(), text_.end())) {
        form_ = Form::Bytes;
      } else {
        refusal_ = std::move(parsed.error());
        form_ = Form::Refused;
      }
    }
  }
  switch (form_) {
    case Form::Bytes:
      return tl::unexpected(invalid_args(
          key, command_,
          fmt::format(
              "command {} expected a value for key {} but the IPC call used a bytes payload",
              command_, key)));
    case Form::Refused:
      return tl::unexpected(invalid_args(key, command_, refusal_));
    default:
      break;
  }
  if (!value_.is_object()) return nullptr;
  if (const auto repeat = repeats_.find(key); repeat != repeats_.end())
    return tl::unexpected(
        invalid_args(key, command_, fin_core::json::duplicate_field(repeat->second)));
  const auto it = value_.find(key);
  if (it == value_.end()) return nullptr;
  return &*it;
}

}  // namespace marlow_desktop_lib
