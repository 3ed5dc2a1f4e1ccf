#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/startup/Branding.h"

using qv::Branding;

namespace {

const QString kDefaultHome = QStringLiteral("https://www.quorvex-software.example");

TEST(Branding, DefaultsDeriveFromThePublisherName) {
  const Branding b = qv::defaultBranding();
  EXPECT_EQ(b.applicationTitle, QStringLiteral("Quorvex"));
  EXPECT_EQ(b.publisherName, QStringLiteral("Quorvex Software"));
  EXPECT_EQ(b.homePageUrl, kDefaultHome);
  EXPECT_EQ(b.supportEmail, QStringLiteral("support@quorvex-software.example"));
  EXPECT_EQ(b.updateUrl, qv::builtInUpdateUrl());  // only the build's: none by default
  EXPECT_FALSE(b.fromBrandingFile);
  EXPECT_EQ(b.manualUrl(), kDefaultHome + QStringLiteral("/go/manual/"));
  EXPECT_EQ(b.helpPageUrl(QStringLiteral("?webaccess.html")),
            kDefaultHome + QStringLiteral("/go/manual/?webaccess.html"));
  EXPECT_EQ(b.homePageCommandUrl(), kDefaultHome);
}

TEST(Branding, HomePageKeepsSchemeAndHostOnly) {
  const struct {
    const char* url;
    const char* home;
  } cases[] = {
      {"https://www.alpha.example/products/cams?id=3", "https://www.alpha.example"},
      {"http://alpha.example:8080/a/b/", "http://alpha.example:8080"},
      {"https://alpha.example", "https://alpha.example"},
      {"www.alpha.example/products", "www.alpha.example"},
      {"alpha.example", "alpha.example"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qv::homePageFromUrl(QString::fromLatin1(c.url)), QString::fromLatin1(c.home))
        << c.url;
}

struct IniCase {
  const char* name;
  QByteArray content;
  QString title, publisher, home, full, support, update;
};

TEST(Branding, BrandingFileLines) {
  const QString quorvexSupport = QStringLiteral("support@quorvex-software.example");
  const IniCase cases[] = {
      {"every key, path after the host",
       "AppName=\"Alpha\"\r\nAppPub=\"Alpha "
       "Ltd\"\r\nAppPubURL=\"https://www.alpha.example/cams/home.html\"\r\n"
       "AppSupportEmail=\"help@alpha.example\"\r\nUpdateURL=\"https://upd.alpha.example/"
       "v.html\"\r\n",
       "Alpha", "Alpha Ltd", "https://www.alpha.example",
       "https://www.alpha.example/cams/home.html", "help@alpha.example",
       "https://upd.alpha.example/v.html"},
      {"no UpdateURL: no update check; publisher name forgotten", "AppName=\"Alpha\"\n", "Alpha",
       "", kDefaultHome, "", quorvexSupport, ""},
      {"empty file", "", "Quorvex", "", kDefaultHome, "", quorvexSupport, ""},
      {"keys match case-sensitively, with = and quote right after",
       "appname=\"a\"\nAppName =\"b\"\nAppName=c\n AppName=\"d\"\nAPPPUB=\"e\"\n", "Quorvex", "",
       kDefaultHome, "", quorvexSupport, ""},
      {"last line without line break, missing closing quote loses a character",
       "AppPub=\"Beta\nAppName=\"Gamma\"", "Gamma", "Bet", kDefaultHome, "", quorvexSupport, ""},
      {"text after the closing quote is kept but one character", "AppName=\"Alpha\" x\n",
       "Alpha\" ", "", kDefaultHome, "", quorvexSupport, ""},
      {"later line wins; other lines ignored",
       "[Branding]\n; comment\nAppName=\"One\"\nAppName=\"Two\"\n", "Two", "", kDefaultHome, "",
       quorvexSupport, ""},
      {"AppPub does not catch AppPubURL and back",
       "AppPubURL=\"http://pub.example/x\"\nAppPub=\"Pub\"\n", "Quorvex", "Pub",
       "http://pub.example", "http://pub.example/x", quorvexSupport, ""},
      {"Latin-1 bytes and old Mac line ends", "AppName=\"Cam\xE9ra\"\rAppPub=\"\xC6on\"\r",
       QString::fromUtf8("Caméra"), QString::fromUtf8("Æon"), kDefaultHome, "", quorvexSupport, ""},
      {"empty value", "AppName=\"\"\n", "", "", kDefaultHome, "", quorvexSupport, ""},
  };
  for (const IniCase& c : cases) {
    Branding b = qv::defaultBranding();
    qv::applyBrandingIni(b, c.content);
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(b.fromBrandingFile);
    EXPECT_EQ(b.applicationTitle, c.title);
    EXPECT_EQ(b.publisherName, c.publisher);
    EXPECT_EQ(b.homePageUrl, c.home);
    EXPECT_EQ(b.fullPublisherUrl, c.full);
    EXPECT_EQ(b.supportEmail, c.support);
    EXPECT_EQ(b.updateUrl, c.update);
  }
}

TEST(Branding, HomePageCommandAndManualFollowTheBrandingFile) {
  Branding b = qv::defaultBranding();
  qv::applyBrandingIni(b, "AppPubURL=\"https://www.alpha.example/cams/home.html\"\n");
  EXPECT_EQ(b.homePageCommandUrl(), QStringLiteral("https://www.alpha.example/cams/home.html"));
  EXPECT_EQ(b.manualUrl(), QStringLiteral("https://www.alpha.example/go/manual/"));

  // A branding file without AppPubURL still leaves the Home Page command somewhere to go.
  Branding noUrl = qv::defaultBranding();
  qv::applyBrandingIni(noUrl, "AppName=\"Alpha\"\n");
  EXPECT_EQ(noUrl.homePageCommandUrl(), kDefaultHome);
}

TEST(Branding, FileIsReadOnlyWhenPresentAndOfSaneSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Branding b = qv::defaultBranding();
  EXPECT_FALSE(qv::applyBrandingFile(b, dir.filePath(QStringLiteral("cnd.ini"))));
  EXPECT_EQ(b.updateUrl, qv::defaultBranding().updateUrl) << "untouched";

  QFile big(dir.filePath(QStringLiteral("big.ini")));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write("AppName=\"Big\"\n");
  big.write(QByteArray(2 * 1024 * 1024, 'x'));
  big.close();
  EXPECT_FALSE(qv::applyBrandingFile(b, big.fileName()));
  EXPECT_EQ(b.applicationTitle, QStringLiteral("Quorvex"));

  QFile ok(dir.filePath(QStringLiteral("cnd.ini")));
  ASSERT_TRUE(ok.open(QIODevice::WriteOnly));
  ok.write("AppName=\"Alpha\"\r\n");
  ok.close();
  EXPECT_TRUE(qv::applyBrandingFile(b, ok.fileName()));
  EXPECT_EQ(b.applicationTitle, QStringLiteral("Alpha"));
}

}  // namespace
