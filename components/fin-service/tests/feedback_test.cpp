// The feedback form: its argument, checks, body and address rule, and sending it signed to a
// fake feedback service.
#include "fin_service/feedback.hpp"

#include <gtest/gtest.h>

#include "fake_service.hpp"
#include "fin_core/json.hpp"
#include "fin_net/curl_client.hpp"
#include "memory_slot.hpp"

namespace {

using namespace fin_service::feedback;
using fin_service::testing::MemorySlot;

// Turns both results of body into one string, so a table row can expect either. An accepted body
// starts with a brace, so it can't be mistaken for a refusal.
std::string outcome(std::optional<unsigned> rating, std::string_view message,
                    std::optional<std::string> category = std::nullopt,
                    std::optional<std::string> email = std::nullopt, bool anonymous = false) {
  const auto b = body(rating, message, category, email, anonymous, "0.5.1", "linux");
  return b ? *b : "refused: " + b.error();
}

TEST(FeedbackBody, ChecksTheFormAndWritesTheBodyInNameOrder) {
  std::string chars_5000;
  // The limit counts characters, not bytes: these 5,000 signs take 15,000 bytes and must still be
  // accepted, while one more is refused.
  for (int i = 0; i < 5000; ++i) chars_5000 += "\u20ac";  // three bytes each
  const std::string chars_5001 = chars_5000 + "\u20ac";
  const std::string bad_address =
      "refused: That email address doesn\u2019t look right. Fix it, clear it, or tick Send "
      "anonymously.";
  // An unknown category such as "Praise" is dropped without an error, but a bad address refuses
  // the whole form unless it is sent anonymously. The 5,000-character case compares ten characters
  // only, enough to tell a body from a refusal without printing the long text.
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"rating 0", outcome(0, "Lovely"), "refused: Choose from 1 to 5 stars."},
      {"rating 6", outcome(6, "Lovely"), "refused: Choose from 1 to 5 stars."},
      {"nothing", outcome(std::nullopt, " \n\t "),
       "refused: Give a star rating or write a few words."},
      {"rating only", outcome(4, ""),
       R"({"app":"marlow","appVersion":"0.5.1","platform":"linux","rating":4})"},
      {"trimmed message with a category", outcome(std::nullopt, "  Fast  ", "praise"),
       R"({"app":"marlow","appVersion":"0.5.1","category":"praise","message":"Fast","platform":"linux"})"},
      {"category in other case", outcome(5, "x", "Praise"),
       R"({"app":"marlow","appVersion":"0.5.1","message":"x","platform":"linux","rating":5})"},
      {"5,000 characters", outcome(3, chars_5000).substr(0, 10), R"({"app":"ma)"},
      {"5,001 characters", outcome(3, chars_5001),
       "refused: Please keep it under 5,000 characters."},
      {"anonymous ignores any address", outcome(5, "", std::nullopt, "not @ an address", true),
       R"({"anonymous":true,"app":"marlow","appVersion":"0.5.1","platform":"linux","rating":5})"},
      {"blank address", outcome(5, "", std::nullopt, "   "),
       R"({"app":"marlow","appVersion":"0.5.1","platform":"linux","rating":5})"},
      {"trimmed address", outcome(5, "", "issue", " ann@example.com "),
       R"({"app":"marlow","appVersion":"0.5.1","category":"issue","email":"ann@example.com","platform":"linux","rating":5})"},
      {"bad address", outcome(5, "", std::nullopt, "ann@example"), bad_address},
      {"text markup kept as text", outcome(1, "<script>x</script>"),
       R"({"app":"marlow","appVersion":"0.5.1","message":"<script>x</script>","platform":"linux","rating":1})"},
  };
  for (const auto& [name, got, want] : cases) {
    // Names the row in a failure message; EXPECT_EQ then lets the remaining rows run.
    SCOPED_TRACE(name);
    EXPECT_EQ(got, want);
  }
}

TEST(FeedbackEmail, TheAddressRule) {
  // Most rows change one thing in a good address. Letters beyond ASCII pass before the @ but not
  // after it. The length limits come in pairs: 64 and 65 bytes before the @, 63 and 64 in a domain
  // label, 254 and 255 in all. In the last pair no label exceeds 63, so only the total can refuse
  // the longer one.
  const std::pair<std::string, bool> cases[] = {
      {"ann@example.com", true},
      {"ann.lee+bills@mail.example.co", true},
      {"j\u00f6rg@example.de", true},
      {"ann@example.c", false},
      {"ann@example.c0m", false},
      {"ann@localhost", false},
      {".ann@example.com", false},
      {"ann.@example.com", false},
      {"an..n@example.com", false},
      {"an n@example.com", false},
      {"an\u00a0n@example.com", false},
      {"an\tn@example.com", false},
      {"an(n)@example.com", false},
      {"@example.com", false},
      {"ann@-example.com", false},
      {"ann@example-.com", false},
      {"ann@ex_ample.com", false},
      {"ann@ex\u00e4mple.com", false},
      {"ann@example..com", false},
      {"ann@bob@example.com", false},
      {"annexample.com", false},
      {std::string(64, 'a') + "@example.com", true},
      {std::string(65, 'a') + "@example.com", false},
      {"a@" + std::string(63, 'b') + ".com", true},
      {"a@" + std::string(64, 'b') + ".com", false},
      {"a@" + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(63, 'd') + "." +
           std::string(60, 'e'),
       true},  // 254 bytes
      {"a@" + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(63, 'd') + "." +
           std::string(61, 'e'),
       false},  // 255 bytes
  };
  for (const auto& [address, ok] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(email_ok(address), ok);
  }
}

TEST(FeedbackInput, ReadsTheCommandArgument) {
  // A null field reads like an absent one, and an unknown field such as "extra" is ignored. The
  // rating only has to fit 0 to 255 here; the limit of 1 to 5 stars belongs to body, so 255 passes
  // this step.
  const std::pair<const char*, const char*> cases[] = {
      {"{}", "rating=- message= category=- email=- anonymous=0"},
      {R"({"rating":null,"message":"Hi","category":null,"email":null,"anonymous":null})",
       "rating=- message=Hi category=- email=- anonymous=0"},
      {R"({"rating":255,"category":"x","email":"e","anonymous":true,"extra":[1]})",
       "rating=255 message= category=x email=e anonymous=1"},
      {R"({"rating":256})", "invalid value for field `rating`: 256, expected 0 to 255"},
      {R"({"rating":-1})", "invalid value for field `rating`: -1, expected 0 to 255"},
      {R"({"rating":4.5})", "invalid type for field `rating`: expected an integer"},
      {R"({"message":5})", "invalid type for field `message`: expected a string"},
      {R"({"anonymous":"yes"})", "invalid type for field `anonymous`: expected a boolean"},
      {R"({"rating":1,"rating":2})", "duplicate field `rating`"},
      {R"("text")", "invalid type: expected an object"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const auto parsed = fin_core::json::parse(text);
    std::string got;
    // Text that doesn't parse and a value from_json refuses both end up in got, so a row states
    // the message without saying which step gave it.
    if (!parsed) {
      got = parsed.error();
    } else if (const auto in = FeedbackInput::from_json(*parsed); !in) {
      got = in.error();
    } else {
      // A dash stands for an absent rating, category or address. A missing message shows as empty
      // text, since that field has no absent state.
      got = "rating=" + (in->rating ? std::to_string(*in->rating) : "-") +
            " message=" + in->message + " category=" + in->category.value_or("-") +
            " email=" + in->email.value_or("-") + " anonymous=" + (in->anonymous ? "1" : "0");
    }
    EXPECT_EQ(got, want);
  }
}

TEST(FeedbackSend, PostsTheSignedBodyAndWordsEachAnswer) {
  fin_net::testing::NoProxy no_proxy;
  fin_service::testing::FakeService service;
  fin_net::CurlClient client;
  // Starts without a key. The first send has to create and store one, which the check on
  // x-bw-install reads back from slot.text.
  MemorySlot slot;
  const std::string b =
      *body(5, "Works.\nThanks.", "praise", "ann@example.com", false, "0.5.1", "linux");

  // On a 400 the service's own wording is passed on when "error" is a string, even an empty one; a
  // number there or a reply that isn't JSON gives the general sentence. A 302 is reported like a
  // 503.
  const std::tuple<int, std::string, std::string> cases[] = {
      {200, "", "sent"},
      {204, "", "sent"},
      {400, R"({"error":"That message is too short."})", "That message is too short."},
      {400, R"({"error":""})", ""},
      {400, R"({"error":5})", "The feedback couldn't be sent."},
      {400, "<html>refused</html>", "The feedback couldn't be sent."},
      {429, "", "You've sent a lot of feedback recently. Please try again later."},
      {503, "", "The feedback service answered 503. Please try again later."},
      {302, "", "The feedback service answered 302. Please try again later."},
  };
  for (const auto& [status, reply, want] : cases) {
    SCOPED_TRACE(status);
    service.answer(status, reply);
    // The timestamp -5 is far from the real time, so finding it in the header shows that the
    // argument is what gets sent.
    const auto sent = send_feedback(client, slot, service.base(), b, -5);
    EXPECT_EQ(sent ? "sent" : sent.error(), want);
  }
  const auto got = service.received();
  // One request for each row: no status, 429 and 503 included, leads to a second attempt.
  ASSERT_EQ(got.size(), std::size(cases));
  for (const auto& r : got) {
    EXPECT_EQ(r.path, "/v1/feedback");
    EXPECT_EQ(r.body, b);
    // The fake rebuilt the signed text from the headers and body it received, so this fails if
    // either differs from what was signed.
    EXPECT_TRUE(r.signed_ok);
    EXPECT_EQ(r.header("x-bw-app"), "marlow");
    EXPECT_EQ(r.header("x-bw-timestamp"), "-5");
    EXPECT_EQ(r.header("x-bw-install"),
              key_from_hex(*slot.text)->install_id());  // one key throughout
  }

  const std::string closed = "http://127.0.0.1:" + std::to_string(fin_net::testing::closed_port());
  EXPECT_EQ(send_feedback(client, slot, closed, b, 1).error(),
            "Couldn't reach the feedback service. Check your internet connection and try again.");
  EXPECT_EQ(send_feedback(client, slot, "http://example.com", b, 1).error(),
            "http addresses are not taken, only https");
  // A build without the service's address cannot reach it either.
  for (const char* none : {"", "/"}) {
    EXPECT_EQ(send_feedback(client, slot, none, b, 1).error(),
              "Couldn't reach the feedback service. Check your internet connection and try again.");
  }
  // Set after the other sends because it stays in force: from here each read of the slot fails.
  slot.read_error = "the keyring is locked";
  EXPECT_EQ(send_feedback(client, slot, service.base(), b, 1).error(),
            "Couldn't read this computer's key from the keychain: the keyring is locked");
  // The last send had a working address, so an unchanged count shows that a key that can't be read
  // stops it before anything is posted.
  EXPECT_EQ(service.received().size(), std::size(cases));
}

}  // namespace
