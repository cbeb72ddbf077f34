// ospreyai.cpp: see ospreyai.hpp.
#include "fin_app/ai/ospreyai.hpp"

#include <fmt/format.h>

#include "fin_app/ai/activity.hpp"
#include "fin_app/ai/ai_chain.hpp"
#include "fin_app/app.hpp"
#include "fin_core/day.hpp"
#include "fin_core/text.hpp"

namespace fin_app::ospreyai {

// Sends each AI task to the cloud or the local model according to its feature, and manages the
// settings behind that choice. Router::complete_task looks up the feature, tries the backend if
// the feature is on the cloud list, and on failure sets a notice and turns to the local model. The
// names to hide and the current notice live in parts_.shared, which comes from the app. A task
// that no feature lists counts as belonging to the first one.
std::string_view feature_of(std::string_view task_id) {
  for (const Feature& feature : kFeatures)
    for (const std::string_view task : feature.tasks)
      if (task == task_id) return feature.name;
  return kFeatures[0].name;
}

// Builds the notice from two sentences: why the cloud failed, then what was used instead. "RATE"
// with a local model gives the kind "busy" and "Osprey AI cloud is busy right now. Answered on
// this computer instead."
AiNotice notice_for(const CloudFailure& failure, bool has_local) {
  const std::string_view suffix =
      has_local ? "Answered on this computer instead."
                : "The model on this computer isn't installed yet, so Marlow used its built-in "
                  "rules.";
  struct Row {
    std::string_view code, kind, message;
  };
  // Each message ends in a space because the suffix is joined on directly.
  static constexpr Row kRows[] = {
      {"RATE", "busy", "Osprey AI cloud is busy right now. "},
      {"PAUSED", "paused", "Osprey AI cloud is paused or not answering right now. "},
      {"INVALID", "bad_answer", "Osprey AI cloud's answer didn't fit what Marlow asked for. "},
      {"OFFLINE", "unreachable", "Osprey AI cloud isn't reachable. "},
      {"TOO_LARGE", "too_large", "That was too much to send to Osprey AI cloud. "},
  };
  AiNotice notice;
  bool found = false;
  for (const Row& row : kRows) {
    if (row.code != failure.code) continue;
    notice = {std::string(row.kind), fmt::format("{}{}", row.message, suffix)};
    found = true;
  }
  if (!found) {
    // Final full stops are dropped because the text goes inside brackets: "Timed out." becomes
    // "couldn't answer (Timed out)."
    std::string_view message = failure.message;
    while (!message.empty() && message.back() == '.') message.remove_suffix(1);
    notice = {"unreachable",
              fmt::format("Osprey AI cloud couldn't answer ({}). {}", message, suffix)};
  }
  // Replaces whatever kind was chosen above, while the message still gives the reason for the
  // failure.
  if (!has_local) notice.kind = "no_local";
  return notice;
}

// Uses the same task id as Logged::complete, so such calls carry the same name in the activity
// list on either path.
tl::expected<std::string, std::string> Router::complete(std::string_view input) {
  return complete_task("whatif", input);
}

tl::expected<std::string, std::string> Router::local_task(std::string_view task_id,
                                                          std::string_view input) {
  // Returns before the timing starts, so a missing model adds no activity entry.
  if (!parts_.local) return tl::unexpected(std::string("No model is set up on this computer yet."));
  const auto start = std::chrono::steady_clock::now();
  auto outcome = parts_.local->complete_task(task_id, input);
  parts_.activity.record(activity::entry_for(task_id, input, "local", start, outcome));
  return outcome;
}

tl::expected<std::string, std::string> Router::complete_task(std::string_view task_id,
                                                             std::string_view input) {
  const std::string_view feature = feature_of(task_id);
  bool on_cloud = false;
  for (const std::string& name : parts_.cloud) on_cloud = on_cloud || name == feature;
  // A local feature leaves the notice alone, so one from an earlier cloud failure stays.
  if (!on_cloud) return local_task(task_id, input);

  // With minimizing off, pairs stays empty and restore has no replacements to undo.
  fin_ai::minimize::Minimized prompt;
  if (parts_.minimize) {
    prompt = minimize(input, parts_.shared.names());
  } else {
    prompt.text = std::string(input);
  }
  CloudFailure failure;
  // Measured after minimizing, since that is the text that would be sent. A prompt that is too
  // large makes no call and gets no cloud entry in the activity list.
  if (prompt.text.size() > kMaxPrompt) {
    failure = {"TOO_LARGE", "That was too much to send to Osprey AI cloud."};
  } else {
    const auto start = std::chrono::steady_clock::now();
    auto reply = parts_.backend->complete_task(task_id, prompt.text);
    // entry_for takes a plain string as the error, so this copy keeps just the message. The
    // original reply is still needed below for the failure's code.
    const tl::expected<std::string, std::string> outcome =
        reply ? tl::expected<std::string, std::string>(*reply)
              : tl::unexpected(reply.error().message);
    // The prompt's count is that of the minimized text, which can differ from the input's.
    parts_.activity.record(activity::entry_for(task_id, prompt.text, "cloud", start, outcome));
    if (reply) {
      parts_.shared.clear_notice();
      // The pairs come from this call's own minimize, so they must be kept until the reply is
      // back.
      return restore(*reply, prompt.pairs);
    }
    failure = std::move(reply.error());
  }
  parts_.shared.set_notice(notice_for(failure, parts_.local != nullptr));
  // The local model gets the original input, not the minimized one. After a failed cloud call this
  // adds a second activity entry for the same task.
  return local_task(task_id, input);
}

// ---- Settings ----

nlohmann::ordered_json to_json(const FeatureEngine& engine) {
  return {{"feature", engine.feature}, {"engine", engine.engine}};
}

nlohmann::ordered_json to_json(const AiSettings& settings) {
  nlohmann::ordered_json features = nlohmann::ordered_json::array();
  for (const FeatureEngine& f : settings.features) features.push_back(to_json(f));
  return {{"mode", settings.mode},
          {"features", std::move(features)},
          {"consented", settings.consented},
          {"minimize", settings.minimize}};
}

namespace {

// Reads a list whose items are objects or two-element arrays in the order feature, engine. Null
// gives an empty list, and one malformed item fails the whole list.
tl::expected<std::vector<FeatureEngine>, std::string> features_from_json(
    const nlohmann::json& value) {
  std::vector<FeatureEngine> out;
  if (value.is_null()) return out;
  if (!value.is_array()) return tl::unexpected(std::string("invalid type: expected a sequence"));
  for (const nlohmann::json& item : value) {
    const nlohmann::json* feature = nullptr;
    const nlohmann::json* engine = nullptr;
    if (item.is_object()) {
      if (auto it = item.find("feature"); it != item.end()) feature = &*it;
      if (auto it = item.find("engine"); it != item.end()) engine = &*it;
    } else if (item.is_array() && item.size() == 2) {
      feature = &item[0];
      engine = &item[1];
    } else {
      return tl::unexpected(std::string("invalid type: expected struct FeatureEngine"));
    }
    // Only an object can get here with a pointer still null; the array form sets both.
    if (feature == nullptr) return tl::unexpected(std::string("missing field `feature`"));
    if (engine == nullptr) return tl::unexpected(std::string("missing field `engine`"));
    if (!feature->is_string() || !engine->is_string())
      return tl::unexpected(std::string("invalid type: expected a string"));
    // The names are taken as they are; set_settings decides which ones it knows.
    out.push_back({feature->get<std::string>(), engine->get<std::string>()});
  }
  return out;
}

// Returns an empty string both for an unset key and for a failed read, so the caller must look at
// failed to tell them apart. A successful read leaves failed untouched, which lets one variable
// serve several reads if it is checked after each.
std::string read_setting(const App& app, std::string_view key, Result<void>& failed) {
  auto text = app.db().get_setting(key);
  if (!text) {
    failed = tl::unexpected(store_error(text.error()));
    return {};
  }
  return text->value_or(std::string());
}

}  // namespace

// Takes an object, or an array of exactly four elements in the order mode, features, consent,
// minimize. In an object only mode is required. Null for any of the other three counts as not
// given.
tl::expected<AiSettingsInput, std::string> settings_input_from_json(const nlohmann::json& value) {
  const nlohmann::json* mode = nullptr;
  const nlohmann::json* features = nullptr;
  const nlohmann::json* consent = nullptr;
  const nlohmann::json* minimize = nullptr;
  if (value.is_object()) {
    if (auto it = value.find("mode"); it != value.end()) mode = &*it;
    if (auto it = value.find("features"); it != value.end()) features = &*it;
    if (auto it = value.find("consent"); it != value.end()) consent = &*it;
    if (auto it = value.find("minimize"); it != value.end()) minimize = &*it;
  } else if (value.is_array()) {
    if (value.size() != 4)
      return tl::unexpected(fmt::format(
          "invalid length {}, expected struct AiSettingsInput with 4 elements", value.size()));
    mode = &value[0];
    features = &value[1];
    consent = &value[2];
    minimize = &value[3];
  } else {
    return tl::unexpected(std::string("invalid type: expected struct AiSettingsInput"));
  }
  if (mode == nullptr) return tl::unexpected(std::string("missing field `mode`"));
  if (!mode->is_string()) return tl::unexpected(std::string("invalid type: expected a string"));
  AiSettingsInput input;
  input.mode = mode->get<std::string>();
  if (features != nullptr) {
    MARLOW_ASSIGN_OR_RETURN(auto list, features_from_json(*features));
    input.features = std::move(list);
  }
  if (consent != nullptr && !consent->is_null()) {
    if (!consent->is_boolean())
      return tl::unexpected(std::string("invalid type: expected a boolean"));
    input.consent = consent->get<bool>();
  }
  if (minimize != nullptr && !minimize->is_null()) {
    if (!minimize->is_boolean())
      return tl::unexpected(std::string("invalid type: expected a boolean"));
    input.minimize = minimize->get<bool>();
  }
  return input;
}

Result<AiSettings> settings(const App& app) {
  // Starts out as success, so "!failed" below is true when a read went wrong.
  Result<void> failed;
  AiSettings out;
  out.mode = read_setting(app, kModeSetting, failed);
  if (!failed) return tl::unexpected(failed.error());
  // With no stored mode, an embedded model or a stored server address implies "local". Without
  // either the mode stays empty, which is not the same as "off".
  if (out.mode.empty()) {
    if (app.embedded_model()) {
      out.mode = "local";
    } else {
      const std::string endpoint = read_setting(app, "model_endpoint", failed);
      if (!failed) return tl::unexpected(failed.error());
      if (!fin_core::text::trim(endpoint).empty()) out.mode = "local";
    }
  }
  for (const Feature& feature : kFeatures) {
    std::string engine =
        read_setting(app, fmt::format("{}{}", kFeaturePrefix, feature.name), failed);
    if (!failed) return tl::unexpected(failed.error());
    // An unset or unknown engine falls back to the feature's default, so the result holds only
    // "local" or "cloud".
    if (engine != "local" && engine != "cloud") engine = std::string(feature.default_engine);
    out.features.push_back({std::string(feature.name), std::move(engine)});
  }
  // Any stored text counts as consent; set_settings writes the day it was given.
  out.consented = !read_setting(app, kConsentSetting, failed).empty();
  if (!failed) return tl::unexpected(failed.error());
  // Only a stored "0" turns minimizing off, so it is on when the setting was never written.
  out.minimize = read_setting(app, kMinimizeSetting, failed) != "0";
  if (!failed) return tl::unexpected(failed.error());
  return out;
}

// Checks the mode, then writes step by step and returns the settings as read back from the store.
// The first failed write ends the call, and the ones before it are not undone here.
Result<AiSettings> set_settings(App& app, const AiSettingsInput& input) {
  const std::string mode = fin_core::text::trim(input.mode);
  if (mode != "off" && mode != "local" && mode != "cloud")
    return fail("Choose on this computer, Osprey AI cloud, or no AI.");
  const auto write = [&](std::string_view key, std::string_view value) {
    return from_store(app.db().set_setting(key, value));
  };
  if (mode == "cloud") {
    Result<void> failed;
    const std::string consent = read_setting(app, kConsentSetting, failed);
    if (!failed) return tl::unexpected(failed.error());
    // Consent is needed once: after the day is stored, switching back to the cloud works without
    // input.consent.
    if (consent.empty()) {
      if (!input.consent) return fail("Turning on Osprey AI cloud needs your OK first.");
      MARLOW_TRY(write(kConsentSetting, fin_core::day::format_day(app.today())));
    }
  }
  for (const FeatureEngine& entry : input.features) {
    bool known = false;
    for (const Feature& feature : kFeatures) known = known || feature.name == entry.feature;
    // An unknown feature or engine is skipped without an error, and features missing from the
    // input keep their stored engine.
    if (!known || (entry.engine != "local" && entry.engine != "cloud")) continue;
    MARLOW_TRY(write(fmt::format("{}{}", kFeaturePrefix, entry.feature), entry.engine));
  }
  // Left out, the stored choice stays as it was.
  if (input.minimize) {
    MARLOW_TRY(write(kMinimizeSetting, *input.minimize ? "1" : "0"));
  }
  // Written after the other settings, so a failure in one of them leaves the old mode in force.
  MARLOW_TRY(write(kModeSetting, mode));
  // A notice about an earlier cloud failure may no longer fit the new settings.
  app.router().clear_notice();
  // Follows the writes because the rebuild reads the settings from the store.
  ai_chain::refresh_interpreter(app);
  return settings(app);
}

std::optional<AiNotice> notice(const App& app) {
  return app.router().notice();
}

}  // namespace fin_app::ospreyai
