// The pure update rules: feed address, built-in test, channel, rollout and schedule.
#include "fin_service/updates.hpp"

#include <gtest/gtest.h>

namespace {

using namespace fin_service::updates;
using Json = nlohmann::json;

TEST(Updates, FeedAddressAndWhetherUpdatesAreBuiltIn) {
  const std::tuple<std::optional<std::string_view>, bool, std::optional<std::string>> cases[] = {
      {std::nullopt, false, std::nullopt},
      {"https://", false, std::nullopt},
      {"http://updates.example.com/marlow", false, std::nullopt},
      {"HTTPS://updates.example.com/marlow", false, std::nullopt},
      {" https://updates.example.com/marlow//", false,
       "https://updates.example.com/marlow/stable/latest.json"},
      {"https://updates.example.com/marlow", true,
       "https://updates.example.com/marlow/nightly/latest.json"},
      {"https:///", false, std::nullopt},
  };
  for (const auto& [base, nightly, want] : cases) {
    SCOPED_TRACE(std::string(base.value_or("(none)")));
    EXPECT_EQ(feed_url(base, nightly), want);
  }
  const std::string_view good = "https://updates.example.com/marlow";
  // Updates count as built in only with both a usable address and a key that isn't blank. The
  // short key here passes, so this test doesn't ask whether the key can be read.
  EXPECT_TRUE(updates_built_in(good, "RWQ3key"));
  EXPECT_FALSE(updates_built_in(good, "   "));
  EXPECT_FALSE(updates_built_in(good, std::nullopt));
  EXPECT_FALSE(updates_built_in("http://updates.example.com", "RWQ3key"));
  EXPECT_FALSE(updates_built_in(std::nullopt, "RWQ3key"));
}

// The channel comes from a plain search for a hyphen, not from the parsed version. 1.0.0+build-7
// has no pre-release part and still counts as nightly.
TEST(Updates, ChannelOfAVersion) {
  const std::pair<const char*, Channel> cases[] = {
      {"0.5.1", Channel::Stable},
      {" 0.6.0-beta ", Channel::Nightly},
      {"0.6.0-nightly.2", Channel::Nightly},
      {"1.0.0+build-7", Channel::Nightly},  // any hyphen counts
  };
  for (const auto& [version, want] : cases) {
    SCOPED_TRACE(version);
    EXPECT_EQ(channel_for(version), want);
  }
  EXPECT_EQ(channel_text(Channel::Nightly), "nightly");
}

// The bucket is the digest's first two bytes, high byte first, modulo 100: 0x8de9 is 36329, which
// gives 29. The same seed and version always give the same bucket, so a computer doesn't drift in
// and out of a rollout.
TEST(Updates, RolloutBucketOfSeedAndVersion) {
  EXPECT_EQ(rollout_bucket("abc", "1.0.0"), 29u);  // digest 8d e9..., 36329 % 100
  EXPECT_EQ(rollout_bucket("abc", " 1.0.0 "), 29u);
  EXPECT_NE(rollout_bucket(" abc", "1.0.0"), 29u);  // the seed is not trimmed
  EXPECT_LT(rollout_bucket("", ""), 100u);
}

TEST(Updates, OfferedAutomaticallyAndOnRequest) {
  // An automatic check offers the release when the bucket is below the percentage: 29 is not below
  // 29, but it is below 29.5, so fractions count. Numbers under 0 offer it to nobody and those
  // over 100 to everybody. A value of the wrong type is ignored as if absent. On request, only
  // paused set to true holds a release back.
  const std::tuple<const char*, bool, bool> cases[] = {
      // feed (seed "abc", bucket 29 for 1.0.0), automatic, on request
      {R"({"version":"1.0.0"})", true, true},
      {R"({"version":"1.0.0","rollout":"soon"})", true, true},
      {R"({"version":"1.0.0","rollout":{}})", true, true},
      {R"({"version":"1.0.0","rollout":{"paused":true,"percent":100}})", false, false},
      {R"({"version":"1.0.0","rollout":{"paused":"yes"}})", true, true},
      {R"({"version":"1.0.0","rollout":{"percent":"50"}})", true, true},
      {R"({"version":"1.0.0","rollout":{"percent":29}})", false, true},
      {R"({"version":"1.0.0","rollout":{"percent":29.5}})", true, true},
      {R"({"version":"1.0.0","rollout":{"percent":30}})", true, true},
      {R"({"version":"1.0.0","rollout":{"percent":0}})", false, true},
      {R"({"version":"1.0.0","rollout":{"percent":-5}})", false, true},
      {R"({"version":"1.0.0","rollout":{"percent":250}})", true, true},
  };
  for (const auto& [feed, automatic, asked] : cases) {
    SCOPED_TRACE(feed);
    const Json j = Json::parse(feed);
    EXPECT_EQ(offered(j, "abc"), automatic);
    EXPECT_EQ(offered_on_request(j), asked);
  }
  // Without a version the bucket is taken of the empty text.
  const Json no_version = Json::parse(R"({"rollout":{"percent":50}})");
  // Compared with the bucket computed here, so the test holds whichever side of 50 it falls on.
  EXPECT_EQ(offered(no_version, "abc"), rollout_bucket("abc", "") < 50);
}

TEST(Updates, AutomaticCheckIsDueAfterItsWait) {
  using std::chrono::seconds;
  // Any fixed time would do; this one is far enough from zero to step back from.
  const CheckSchedule::Time t0{std::chrono::hours(24 * 20000)};
  // The wait is 21,600 seconds (6 hours) after a check that worked and 900 (15 minutes) after one
  // that failed, and it is over at exactly that second. A last check in the future counts as due;
  // otherwise a clock set back would block checks until it caught up.
  const std::tuple<std::optional<CheckSchedule::Time>, bool, CheckSchedule::Time, bool> cases[] = {
      {std::nullopt, false, t0, true},
      {t0, false, t0 + seconds(21'599), false},
      {t0, false, t0 + seconds(21'600), true},
      {t0, true, t0 + seconds(899), false},
      {t0, true, t0 + seconds(900), true},
      {t0, false, t0 - seconds(1), true},  // the clock went back
  };
  for (const auto& [last, failed, now, want] : cases) {
    SCOPED_TRACE((now - t0).count());
    EXPECT_EQ((CheckSchedule{last, failed}.due(now)), want);
  }
}

TEST(Updates, SettingsPageAndTheBuildWithoutUpdates) {
  // Only the exact text "off" turns automatic checks off. A missing value, other capitals or
  // "false" leave them on.
  const std::tuple<const char*, std::optional<std::string>, const char*> cases[] = {
      {"0.5.1", std::nullopt, R"({"available":true,"channel":"stable","autoCheck":true})"},
      {"0.5.1", "off", R"({"available":true,"channel":"stable","autoCheck":false})"},
      {"0.5.1", "OFF", R"({"available":true,"channel":"stable","autoCheck":true})"},
      {"0.5.1", "false", R"({"available":true,"channel":"stable","autoCheck":true})"},
      {"0.6.0-beta.1", "on", R"({"available":true,"channel":"nightly","autoCheck":true})"},
  };
  for (const auto& [version, stored, want] : cases) {
    SCOPED_TRACE(stored.value_or("(absent)"));
    EXPECT_EQ(settings_for(version, true, stored).to_json().dump(), want);
  }
  // The first argument after the version decides availability by itself, whatever the channel or
  // the stored choice.
  EXPECT_EQ(settings_for("0.5.1", false, std::nullopt).to_json()["available"], false);
  // The address is shown without its scheme.
  EXPECT_EQ(built_without_updates("https://marlow.example.com/download"),
            "This copy of Marlow was built without updates. Download the newest version from "
            "marlow.example.com/download.");
  // Without a download page there is nowhere to name.
  for (const char* none : {"", "  ", "https://"}) {
    EXPECT_EQ(built_without_updates(none), "This copy of Marlow was built without updates.");
  }
}

}  // namespace
