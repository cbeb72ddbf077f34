// Company pictures in the store: the switch, the batch that is due, and keeping what came back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/banks/company_logos.hpp"

namespace fin_app::testing {
namespace {

namespace logos = company_logos;

// Flattens a batch to "key@domain" strings. A failure becomes a single element holding the error
// text, so a comparison with an expected list fails with the reason in view instead of
// dereferencing an error.
std::vector<std::string> keys_of(const Result<std::vector<logos::Brand>>& r) {
  std::vector<std::string> out;
  if (r) {
    for (const auto& b : *r) out.push_back(b.key + "@" + b.domain);
  } else {
    out.push_back(r.error().text());
  }
  return out;
}

class CompanyLogosTest : public AppTest {};

TEST_F(CompanyLogosTest, NothingIsDueOrKeptWhileOff) {
  const std::vector<std::string> keys{"chase"};
  // With the switch off the answer is an empty batch, not an error; an error would show here as
  // one element.
  EXPECT_EQ(keys_of(logos::due(*app, keys)), std::vector<std::string>{});
  const std::vector<logos::CompanyLogo> got{{"chase", "data:image/png;base64,AA=="}};
  // keep() reports success although it stores nothing, so its result alone doesn't tell a caller
  // that the pictures were kept.
  ASSERT_TRUE(logos::keep(*app, got));
  EXPECT_EQ(setting("logos.tried"), "(absent)");
  EXPECT_EQ(setting("logos.images"), "(absent)");
  EXPECT_FALSE(*logos::on(*app));
}

TEST_F(CompanyLogosTest, ADueBatchIsMarkedTriedAndWaitsThirtyDays) {
  ASSERT_TRUE(logos::set_on(*app, true));
  set("logos.tried", R"({"citibank":"2026-02-14","wells-fargo":"2026-02-13","unknown":"x"})");
  set("logos.images", R"({"chase":"data:image/png;base64,AA=="})");
  // The batch is dated 2026-03-15. The citibank try of 2026-02-14 is 29 days old and still waits;
  // wells-fargo, tried 2026-02-13, is exactly 30 days old and due again. chase already has a
  // picture, bank-of-america is named twice, and no-such-brand has no entry to give a domain.
  const std::vector<std::string> keys{"wells-fargo", "bank-of-america", "chase",
                                      "citibank",    "bank-of-america", "no-such-brand"};
  // The batch comes back in key order with the repeated key listed once, whatever order the caller
  // used.
  EXPECT_EQ(keys_of(logos::due(*app, keys)),
            (std::vector<std::string>{"bank-of-america@bankofamerica.com",
                                      "wells-fargo@wellsfargo.com"}));
  // due() itself writes the date, before a picture has arrived. Entries outside the batch stay as
  // they were, even the unreadable date "x".
  EXPECT_EQ(
      setting("logos.tried"),
      R"({"bank-of-america":"2026-03-15","citibank":"2026-02-14","unknown":"x","wells-fargo":"2026-03-15"})");
  // Tried today: nothing again until thirty days have passed.
  EXPECT_EQ(keys_of(logos::due(*app, keys)), std::vector<std::string>{});
}

TEST_F(CompanyLogosTest, KeptPicturesReplaceByKeyAndTurningOffForgetsAll) {
  ASSERT_TRUE(logos::set_on(*app, true));
  set("logos.images", R"({"b":"data:image/png;base64,old","a":"data:image/png;base64,A"})");
  const std::vector<logos::CompanyLogo> got{{"b", "data:image/gif;base64,new"},
                                            {"c", "data:image/png;base64,C"}};
  ASSERT_TRUE(logos::keep(*app, got));
  auto all = logos::images(*app);
  ASSERT_TRUE(all);
  // The stored text had b before a, but the pictures are read back in key order; b holds its new
  // picture and a is untouched.
  EXPECT_EQ(*all, (std::vector<logos::CompanyLogo>{{"a", "data:image/png;base64,A"},
                                                   {"b", "data:image/gif;base64,new"},
                                                   {"c", "data:image/png;base64,C"}}));
  set("logos.tried", R"({"a":"2026-03-15"})");
  ASSERT_TRUE(logos::set_on(*app, false));
  // Switching on again shows that the earlier switch-off erased both settings rather than just
  // masking them.
  ASSERT_TRUE(logos::set_on(*app, true));
  EXPECT_TRUE(logos::images(*app)->empty());
  EXPECT_EQ(setting("logos.tried"), "(absent)");
}

}  // namespace
}  // namespace fin_app::testing
