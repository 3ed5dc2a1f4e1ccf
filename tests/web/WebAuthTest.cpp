// Basic credentials and the account check: what a header yields, and which account decides.
#include "web/BasicAuth.h"
#include "web/LoginThrottle.h"
#include "web/WebAccounts.h"

#include <gtest/gtest.h>

namespace {

std::string basic(const QByteArray& raw) { return "Basic " + raw.toBase64().toStdString(); }

TEST(BasicAuth, ParsesTheHeader) {
  struct Case {
    std::string header;
    std::optional<std::pair<QString, QString>> expected;
  } cases[] = {
      {basic("user:pass"), std::pair{QStringLiteral("user"), QStringLiteral("pass")}},
      {"basic " + QByteArray("a:b").toBase64().toStdString(), std::pair{QStringLiteral("a"), QStringLiteral("b")}},
      {"  BASIC   " + QByteArray("a:b").toBase64().toStdString() + "  ", std::pair{QStringLiteral("a"), QStringLiteral("b")}},
      {basic("a:b:c"), std::pair{QStringLiteral("a"), QStringLiteral("b:c")}},
      {basic(":"), std::pair{QString(), QString()}},
      {basic("name:"), std::pair{QStringLiteral("name"), QString()}},
      {basic(QStringLiteral("J\u00f6rg:p\u00e4ss").toUtf8()), std::pair{QStringLiteral("J\u00f6rg"), QStringLiteral("p\u00e4ss")}},
      {basic("nocolon"), std::nullopt},
      {"Basic", std::nullopt},
      {"Basic ", std::nullopt},
      {"BasicdXNlcjpwYXNz", std::nullopt},
      {"Bearer " + QByteArray("a:b").toBase64().toStdString(), std::nullopt},
      {"Digest username=\"a\"", std::nullopt},
      {"Basic dXNlcjpwYXNz=", std::nullopt},   // padding that does not fit
      {"Basic dXNlc*pwYXNz", std::nullopt},    // outside the alphabet
      {"Basic dXNl cjpwYXNz", std::nullopt},   // a blank inside
      {"Basic ===", std::nullopt},
      {"", std::nullopt},
      {basic(QByteArray(4000, 'a') + ":x"), std::nullopt},  // longer than the limit
  };
  for (const Case& c : cases) {
    const auto parsed = qv::parseBasicAuthorization(c.header);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.header.substr(0, 60);
    if (parsed) {
      EXPECT_EQ(parsed->user, c.expected->first) << c.header;
      EXPECT_EQ(parsed->password, c.expected->second) << c.header;
    }
  }
}

TEST(BasicAuth, ConstantTimeEquals) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {{"", "", true},         {"secret", "secret", true}, {"secret", "secreT", false},
               {"secret", "secre", false}, {"secre", "secret", false}, {"", "x", false},
               {"x", "", false},       {"Secret", "secret", false}};
  for (const Case& c : cases)
    EXPECT_EQ(qv::constantTimeEquals(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.equal)
        << c.a << " / " << c.b;
  // A longer string whose extra characters are NUL is still a different string.
  EXPECT_FALSE(qv::constantTimeEquals(QStringLiteral("ab"), QString::fromUtf16(u"ab\0", 3)));
}

TEST(WebLogin, FirstMatchDecidesAndEmptyPasswordsNeverLogIn) {
  qv::WebAccounts a;
  a.saved.admin = {QStringLiteral("admin"), QStringLiteral("top")};
  a.saved.standard = {{QStringLiteral("eve"), QStringLiteral("one")},
                      {QStringLiteral("eve"), QStringLiteral("two")},
                      {QStringLiteral("open"), QString()},
                      {QStringLiteral("admin"), QStringLiteral("low")}};
  using qv::WebRole;
  struct Case {
    const char* user;
    const char* password;
    WebRole role;
    bool refusedEmpty;
  } cases[] = {
      {"admin", "top", WebRole::Admin, false},
      {"admin", "low", WebRole::Standard, false},  // same name, other password: the standard one
      {"Admin", "top", WebRole::None, false},      // exact, case-sensitive
      {" admin", "top", WebRole::None, false},     // no trimming on the web
      {"eve", "one", WebRole::Standard, false},
      {"eve", "two", WebRole::Standard, false},
      {"eve", "three", WebRole::None, false},
      {"open", "", WebRole::None, true},
      {"open", "x", WebRole::None, false},
      {"", "", WebRole::None, false},
  };
  for (const Case& c : cases) {
    const qv::WebLoginResult r =
        qv::checkWebLogin(a, QString::fromUtf8(c.user), QString::fromUtf8(c.password));
    EXPECT_EQ(r.role, c.role) << c.user << ":" << c.password;
    EXPECT_EQ(r.refusedEmptyPassword, c.refusedEmpty) << c.user << ":" << c.password;
  }

  // The default administrator (no password) cannot open the site.
  qv::WebAccounts fresh;
  fresh.saved.admin = {QStringLiteral("admin"), QString()};
  const qv::WebLoginResult r = qv::checkWebLogin(fresh, QStringLiteral("admin"), QString());
  EXPECT_EQ(r.role, WebRole::None);
  EXPECT_TRUE(r.refusedEmptyPassword);
}

// The address table is bounded: with every slot taken, the address seen longest ago goes, and
// an address still in use keeps its refusal.
TEST(LoginThrottle, TableIsBoundedDroppingTheOldest) {
  qv::LoginThrottle t;
  qint64 now = 1;
  auto lockOut = [&](const std::string& address) {
    int refused = 0;
    for (int i = 0; i < qv::LoginThrottle::kMaxFailures; ++i) refused = t.failed(address, now);
    return refused;
  };
  EXPECT_EQ(lockOut("198.51.100.1"), qv::LoginThrottle::kFirstDelay_s);
  EXPECT_EQ(lockOut("198.51.100.2"), qv::LoginThrottle::kFirstDelay_s);
  for (int i = 0; i < qv::LoginThrottle::kMaxAddresses - 2; ++i) {
    ++now;
    t.failed("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), now);
    if (i == 100) t.failed("198.51.100.2", now);  // seen again: not the oldest any more
  }
  EXPECT_EQ(t.size(), qv::LoginThrottle::kMaxAddresses);
  EXPECT_GT(t.refusedFor("198.51.100.1", now), 0);
  t.failed("203.0.113.9", ++now);  // one more address
  EXPECT_EQ(t.size(), qv::LoginThrottle::kMaxAddresses);
  EXPECT_EQ(t.refusedFor("198.51.100.1", now), 0) << "the oldest went";
  EXPECT_GT(t.refusedFor("198.51.100.2", now), 0);
  // Failures spread wider than the window never add up to a refusal.
  for (int i = 0; i < 20; ++i) {
    now += qv::LoginThrottle::kWindow_ms / 4 + 1;
    EXPECT_EQ(t.failed("203.0.113.50", now), 0) << i;
  }
}

}  // namespace
