// Where the routing's outside services are: from the branding values, each replaceable from the
// environment.
#include <gtest/gtest.h>

#include "core/startup/Branding.h"

TEST(ServiceAddresses, BrandingDefaultsAndEnvironmentOverrides) {
  struct Case {
    const char* variable;
    const char* value;
    QString (*read)(const qv::Branding&);
    QString fromBranding;
    QString overridden;
  };
  // The AppPubURL applied here is the base of the expected default internet-check and help
  // addresses; the default address-lookup URL does not depend on it.
  qv::Branding b = qv::defaultBranding();
  qv::applyBrandingIni(b, "AppPubURL=\"https://cams.example.org/about/us\"\n");
  const Case cases[] = {
      {"QV_WHATISMYIP_URL", "http://127.0.0.1:5/myip",
       [](const qv::Branding& x) { return x.whatIsMyIpUrl(); },
       QStringLiteral("https://api.ipify.org"), QStringLiteral("http://127.0.0.1:5/myip")},
      {"QV_INTERNET_CHECK_URL", "http://127.0.0.1:5/up",
       [](const qv::Branding& x) { return x.internetCheckUrl(); },
       QStringLiteral("https://cams.example.org/go/licenses/test.htm"),
       QStringLiteral("http://127.0.0.1:5/up")},
      {"QV_HELP_URL", "http://127.0.0.1:5/help/",
       [](const qv::Branding& x) { return x.helpPageUrl(QStringLiteral("?nointernet.html")); },
       QStringLiteral("https://cams.example.org/go/manual/?nointernet.html"),
       QStringLiteral("http://127.0.0.1:5/help/?nointernet.html")},
  };
  // Each variable is unset before and after its case, so no case sees another case's override or
  // one from the process environment. The help case shows that an override replaces only the base
  // and the page name is still appended.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    qunsetenv(c.variable);
    EXPECT_EQ(c.read(b), c.fromBranding);
    // Empty or blank means "not set".
    qputenv(c.variable, "  ");
    EXPECT_EQ(c.read(b), c.fromBranding);
    qputenv(c.variable, c.value);
    EXPECT_EQ(c.read(b), c.overridden);
    qunsetenv(c.variable);
  }
}
