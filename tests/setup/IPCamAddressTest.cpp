/*
 * Checks how GetFinalIPCamURL composes a camera address from its parts (prefix, host, port, path
 * template, user name, password) under the dialog and connection suffix rules. The parameterized
 * cases pin placeholder substitution, port and slash handling, and when the option suffix is
 * appended. The credential tests check which characters are percent-encoded in each position, and
 * check password masking. ipCamConnection is checked for what it hands the engine, and the
 * direct-mode helpers for the protocol list and the round trip between prefix and index.
 */
#include "setup/IPCamAddress.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

using qv::GetFinalIPCamURL;
using qv::IPCamAddressParts;
using qv::IPCamSuffixRule;

// name is printed by PrintTo and also becomes the test name, so it must stay a valid googletest
// parameter name: letters, digits and underscores.
struct AddressCase {
  const char* name;
  IPCamAddressParts parts;
  const char* dialog;      // expected address in the dialog's previews and test
  const char* connection;  // expected address when a saved camera connects
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

// The brace list relies on IPCamAddressParts declaring its members in this order; the user name
// defaults to viewer and the password to empty.
IPCamAddressParts parts(const char* prefix, const char* host, const char* port, const char* path,
                        const char* user = "viewer", const char* password = "") {
  return {QString::fromUtf8(prefix), QString::fromUtf8(host),     QString::fromUtf8(port),
          QString::fromUtf8(path),   QString::fromUtf8(user),     QString::fromUtf8(password)};
}

class AddressComposition : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressComposition, ComposesAsTheRulesSay) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(GetFinalIPCamURL(c.parts, IPCamSuffixRule::Dialog).toStdString(), c.dialog);
  EXPECT_EQ(GetFinalIPCamURL(c.parts, IPCamSuffixRule::Connection).toStdString(), c.connection);
}

// A string literal, so it joins the expected literal it follows at compile time.
#define SUFFIX ">buffer=0>lowdelay=1>vidsync=0"

// The worked examples for host 192.0.2.10 and user name "viewer".
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, AddressComposition,
    ::testing::Values(
        AddressCase{"HttpWithPort", parts("http://", "192.0.2.10", "80", "video.mjpg"),
                    "http://192.0.2.10:80/video.mjpg", "http://192.0.2.10:80/video.mjpg"},
        AddressCase{"HttpNoPortLeadingSlash", parts("http://", "192.0.2.10", "", "/video.mjpg"),
                    "http://192.0.2.10/video.mjpg", "http://192.0.2.10/video.mjpg"},
        AddressCase{"Placeholders",
                    parts("http://", "192.0.2.10", "88", "img.cgi?user=[USERNAME]&res=[WIDTH]x[HEIGHT]"),
                    "http://192.0.2.10:88/img.cgi?user=viewer&res=0x0",
                    "http://192.0.2.10:88/img.cgi?user=viewer&res=0x0"},
        AddressCase{"RtspChannel", parts("rtsp://", "192.0.2.10", "554", "/stream[CHANNEL]"),
                    "rtsp://192.0.2.10:554/stream0" SUFFIX, "rtsp://192.0.2.10:554/stream0" SUFFIX},
        AddressCase{"OnvifNoPath", parts("onvif://", "192.0.2.10", "88", ""),
                    "onvif://192.0.2.10:88" SUFFIX, "onvif://192.0.2.10:88" SUFFIX},
        AddressCase{"DoubleSlashInPath", parts("rtsp://", "192.0.2.10", "554", "live//main"),
                    "rtsp://192.0.2.10:554/live/main" SUFFIX, "rtsp://192.0.2.10:554/live/main" SUFFIX}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty host or an empty prefix yields an empty address under both rules.
INSTANTIATE_TEST_SUITE_P(
    Edges, AddressComposition,
    ::testing::Values(
        AddressCase{"EmptyHost", parts("rtsp://", "", "554", "live"), "", ""},
        AddressCase{"EmptyPrefix", parts("", "192.0.2.10", "80", "live"), "", ""},
        // A blank-only host is not empty: it is composed as typed.
        AddressCase{"BlankPortCountsAsAbsent", parts("http://", "h", "  ", "a"), "http://h/a",
                    "http://h/a"},
        AddressCase{"PortKeepsItsBlank", parts("http://", "h", " 80", "a"), "http://h: 80/a",
                    "http://h: 80/a"},
        AddressCase{"BlankTemplateAddsNoSlash", parts("http://", "h", "80", "   "), "http://h:80",
                    "http://h:80"},
        AddressCase{"ThreeSlashesBecomeTwo", parts("http://", "h", "", "/a///b"), "http://h/a//b",
                    "http://h/a//b"},
        AddressCase{"HostWithSchemeIsNotRepaired", parts("http://", "http://h", "80", "a"),
                    "http://http:/h:80/a", "http://http:/h:80/a"},
        AddressCase{"LowerCasePlaceholderStays", parts("http://", "h", "", "x?c=[channel]"),
                    "http://h/x?c=[channel]", "http://h/x?c=[channel]"},
        AddressCase{"PlaceholderInHostIsReplaced", parts("http://", "cam[CHANNEL]", "", ""),
                    "http://cam0", "http://cam0"},
        // Dialog looks at the address, connection at the exact stored prefix.
        AddressCase{"CapitalSchemeGetsNoSuffix", parts("RTSP://", "h", "554", "a"),
                    "RTSP://h:554/a", "RTSP://h:554/a"},
        AddressCase{"RtspLikePrefixOnlyInDialog", parts("rtsps://", "h", "322", "a"),
                    "rtsps://h:322/a" SUFFIX, "rtsps://h:322/a"},
        AddressCase{"OnvifLikePrefixOnlyInDialog", parts("onvif:", "h", "", ""),
                    "onvif:h" SUFFIX, "onvif:h"}),
    [](const auto& info) { return std::string(info.param.name); });

// Credentials enter an address as typed, except for the characters that would change which
// host, path, query parameter or engine options the address names.
TEST(AddressCredentials, ReservedCharactersCannotMoveTheHost) {
  struct Case {
    const char* user;
    const char* password;
  };
  // Each pair, if left unencoded, would move the host (@ and :), cut the path (/, ? and #), add a
  // query parameter (&), add engine options (>) or be substituted again ([PASSWORD] as the user
  // name). Space, % and non-ASCII text are included too.
  for (const Case& c : {Case{"viewer", "p@ss:w/rd?#x"}, Case{"a@evil.example", "&b=1"},
                        Case{"us er", "100%"}, Case{"[PASSWORD]", "secret"},
                        Case{"v", ">buffer=1>vidsync=1"}, Case{"jürgen", "пароль"}}) {
    SCOPED_TRACE(std::string(c.user) + " / " + c.password);
    const IPCamAddressParts p =
        parts("http://", "192.0.2.10", "8080", "cgi?user=[USERNAME]&pwd=[PASSWORD]", c.user, c.password);
    const QString url = GetFinalIPCamURL(p, IPCamSuffixRule::Connection);
    const QUrl parsed(url, QUrl::StrictMode);
    ASSERT_TRUE(parsed.isValid()) << url.toStdString();
    EXPECT_EQ(parsed.host(), "192.0.2.10");
    EXPECT_EQ(parsed.port(), 8080);
    EXPECT_EQ(parsed.path(), "/cgi");
    // With an http prefix no suffix is appended, so any > in the result could only come from the
    // credentials.
    EXPECT_FALSE(url.contains(QLatin1Char('>'))) << "options injected: " << url.toStdString();
    // A camera decoding the query gets back exactly what the user typed.
    const QString query = parsed.query(QUrl::FullyEncoded);
    const QStringList pairs = query.split(QLatin1Char('&'));
    ASSERT_EQ(pairs.size(), 2) << query.toStdString();
    // mid(5) skips user= and mid(4) skips pwd=, so each decoded value must equal the typed text;
    // this also shows that a user name of [PASSWORD] is not replaced by the password.
    EXPECT_EQ(QUrl::fromPercentEncoding(pairs[0].mid(5).toLatin1()), QString::fromUtf8(c.user));
    EXPECT_EQ(QUrl::fromPercentEncoding(pairs[1].mid(4).toLatin1()), QString::fromUtf8(c.password));
  }
}

TEST(AddressCredentials, PrintableCharactersStayAsTypedUnlessTheyBreakTheAddress) {
  // Many cameras compare the text without decoding %XX: every character that need not be
  // encoded must arrive as the user typed it.
  const QString everywhere = QStringLiteral("@:/?#% >");
  const struct {
    const char* name;
    const char* host;
    const char* path;
    const char* expected;  // "{v}" stands for the inserted user name and password
    const char* alsoEncoded;
  } positions[] = {
      {"login before the host", "[USERNAME]:[PASSWORD]@h", "v", "http://{v}:{v}@h:80/v", ""},
      {"path", "h", "v/[USERNAME]/[PASSWORD]/x", "http://h:80/v/{v}/{v}/x", ""},
      {"query", "h", "v?u=[USERNAME]&p=[PASSWORD]&x=1", "http://h:80/v?u={v}&p={v}&x=1", "&"},
  };
  for (const auto& pos : positions) {
    // Covers every printable ASCII character, from space through tilde, in each of the three
    // positions.
    for (char16_t c = 0x20; c <= 0x7E; ++c) {
      const QString value = QStringLiteral("a") + QChar(c) + QStringLiteral("b");
      const bool encoded = everywhere.contains(QChar(c)) || QString::fromLatin1(pos.alsoEncoded).contains(QChar(c));
      // The encoded form is % and two upper-case hex digits, because every code here is at least
      // 0x20: for example @ (0x40) gives a%40b and > (0x3E) gives a%3Eb.
      const QString inserted =
          encoded ? QStringLiteral("a%") + QString::number(int(c), 16).toUpper() + QStringLiteral("b")
                  : value;
      const QString expected = QString::fromLatin1(pos.expected).replace(QStringLiteral("{v}"), inserted);
      const IPCamAddressParts p = parts("http://", pos.host, "80", pos.path, "", "");
      // The user name and password are set to the same value, so every {v} in the expected text
      // gets the same insertion.
      IPCamAddressParts withValues = p;
      withValues.userName = value;
      withValues.password = value;
      EXPECT_EQ(GetFinalIPCamURL(withValues, IPCamSuffixRule::Connection), expected)
          << pos.name << ": character " << int(c);
      // A camera that decodes gets back exactly what was typed.
      EXPECT_EQ(QUrl::fromPercentEncoding(inserted.toUtf8()), value) << int(c);
    }
  }
}

TEST(AddressCredentials, RtspSuffixStaysLastAfterAnEncodedPassword) {
  const IPCamAddressParts p = parts("rtsp://", "h", "554", "s?p=[PASSWORD]", "u", "a>b");
  // The > in the password is encoded as %3E, and the engine-option suffix still comes after the
  // whole query.
  EXPECT_EQ(GetFinalIPCamURL(p, IPCamSuffixRule::Connection), "rtsp://h:554/s?p=a%3Eb" SUFFIX);
}

TEST(AddressCredentials, MaskedFormNeverShowsThePassword) {
  const IPCamAddressParts p =
      parts("http://", "h", "", "v.cgi?user=[USERNAME]&pwd=[PASSWORD]", "viewer", "Tr0ub4dor&3");
  const QString shown = GetFinalIPCamURL(p, IPCamSuffixRule::Dialog, qv::IPCamPasswordForm::Masked);
  // The mask is always five asterisks, whatever the password's length; this 11-character password
  // also shows five.
  EXPECT_EQ(shown, "http://h/v.cgi?user=viewer&pwd=*****");
  IPCamAddressParts noPassword = p;
  noPassword.password.clear();
  // An empty password is masked to nothing, not to asterisks.
  EXPECT_EQ(GetFinalIPCamURL(noPassword, IPCamSuffixRule::Dialog, qv::IPCamPasswordForm::Masked),
            "http://h/v.cgi?user=viewer&pwd=");
}

TEST(IPCamConnection, HandsTheEngineWhatItNeeds) {
  struct Case {
    const char* prefix;
    const char* codec;
  };
  for (const Case& c : {Case{"http://", "HTTP_TVG"}, Case{"HTTP://", ""}, Case{"rtsp://", ""},
                        Case{"onvif://", ""}}) {
    SCOPED_TRACE(c.prefix);
    const qv::IPCamConnection conn =
        qv::ipCamConnection(parts(c.prefix, "192.0.2.10", "80", "v", "u", "p"), false);
    EXPECT_EQ(conn.forcedCodec, QString::fromLatin1(c.codec));
    EXPECT_TRUE(conn.openAsync);
    EXPECT_EQ(conn.connectTimeoutMs, 15000);
    EXPECT_EQ(conn.receiveTimeoutMs, 30000);
  }
  // An address the engine cannot open gets no codec either.
  EXPECT_EQ(qv::ipCamConnection(parts("http://", "", "80", "v"), false).forcedCodec, "");
}

TEST(IPCamConnection, CredentialsOnlyWhenTickedAndNamed) {
  struct Case {
    bool authentication;
    const char* user;
    bool expected;
  };
  // Credentials are passed only when authentication is ticked and the user name is non-empty; a
  // ticked box with an empty name passes none.
  for (const Case& c : {Case{true, "admin", true}, Case{true, "", false}, Case{false, "admin", false},
                        Case{false, "", false}}) {
    SCOPED_TRACE(std::to_string(c.authentication) + c.user);
    const qv::IPCamConnection conn =
        qv::ipCamConnection(parts("rtsp://", "h", "554", "s", c.user, "p@ss:1"), c.authentication);
    EXPECT_EQ(conn.hasCredentials, c.expected);
    // The engine gets them raw: it answers the camera's challenge, nothing is parsed from them.
    EXPECT_EQ(conn.userName, c.expected ? QString::fromUtf8(c.user) : QString());
    EXPECT_EQ(conn.password, c.expected ? QStringLiteral("p@ss:1") : QString());
  }
}

TEST(IPCamConnection, DisplayAddressIsTheAddressWithThePasswordMasked) {
  const qv::IPCamConnection conn =
      qv::ipCamConnection(parts("rtsp://", "h", "554", "s?pwd=[PASSWORD]", "u", "secret"), true);
  // url and displayUrl come from the same composition and differ only in the masked password; both
  // carry the suffix.
  EXPECT_EQ(conn.url, "rtsp://h:554/s?pwd=secret" SUFFIX);
  EXPECT_EQ(conn.displayUrl, "rtsp://h:554/s?pwd=*****" SUFFIX);
}

TEST(DirectMode, ProtocolsAndPrefixes) {
  EXPECT_EQ(qv::ipCamDirectProtocols(), QStringList({"http", "rtsp", "onvif"}));
  // Each protocol's prefix maps back to its index in the list, so the list order is part of the
  // contract.
  for (int i = 0; i < 3; ++i) {
    const QString prefix = qv::ipCamPrefixForProtocol(qv::ipCamDirectProtocols().at(i));
    EXPECT_EQ(qv::ipCamProtocolIndexForPrefix(prefix), i) << prefix.toStdString();
  }
  for (const char* prefix : {"", "rt", "ftp://", "RTSP://", "http:/"})
    EXPECT_EQ(qv::ipCamProtocolIndexForPrefix(QString::fromLatin1(prefix)), -1) << prefix;
  EXPECT_EQ(qv::ipCamBrowserAddress("192.0.2.10"), "http://192.0.2.10");
}

}  // namespace
