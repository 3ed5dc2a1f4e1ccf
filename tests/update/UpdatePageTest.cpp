// What the update page may and may not make the program do: versions compare as numbers, the
// page's fields are read in both forms, a malformed page is no update, and the saved file's
// name can never leave the download folder.
#include "program/update/UpdatePage.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateVersion, ComparesPartsAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"4.10", "4.7", 1}, {"4.7", "4.10", -1}, {"4.7", "4.7", 0},   {"4.7.0", "4.7", 0},
      {"4.7.1", "4.7", 1}, {"4.6.9", "4.7", -1}, {"10.0", "9.99", 1}, {"04.07", "4.7", 0},
      {"5", "4.99", 1},
  };
  for (const Case& c : cases) {
    const auto r = qv::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
    ASSERT_TRUE(r.has_value()) << c.a << " vs " << c.b;
    EXPECT_EQ((*r > 0) - (*r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(UpdateVersion, MalformedVersionsCompareToNothing) {
  for (const char* bad : {"", "4.x", "4..7", ".4", "4.7 beta", "4.7-rc1", "1.2.3.4.5.6.7.8.9",
                          "9999999999", "-4.7", " 4.7", "٤.٧"}) {
    EXPECT_FALSE(qv::compareVersions(QString::fromUtf8(bad), QStringLiteral("4.7")).has_value())
        << bad;
  }
}

TEST(UpdatePage, ReadsTagAndLineFormsAndRejectsWhatIsNoUpdatePage) {
  const QString sha(64, u'a');
  const QByteArray tags = "<html><MXVERSION> 4.10 </MXVERSION><mxDownload>https://h/q.deb</mxDownload>"
                          "<mxSha256>" + sha.toUpper().toLatin1() + "</mxSha256>"
                          "<mxClientSideName>q.deb</mxClientSideName><mxRunParameters>--x</mxRunParameters>";
  const auto a = qv::parseUpdatePage(tags);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->version, QStringLiteral("4.10"));
  EXPECT_EQ(a->download, QStringLiteral("https://h/q.deb"));
  EXPECT_EQ(a->sha256, sha);  // lower case
  EXPECT_EQ(a->clientSideName, QStringLiteral("q.deb"));

  const auto b = qv::parseUpdatePage("mxProduct=Quorvex\r\nmxversion = \"4.8\"\r\nmxDownload=https://h/x\r\n");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->version, QStringLiteral("4.8"));
  EXPECT_EQ(b->product, QStringLiteral("Quorvex"));
  EXPECT_EQ(b->download, QStringLiteral("https://h/x"));
  EXPECT_TRUE(b->sha256.isEmpty());

  // A hash that is not 64 hex digits is no hash.
  for (const QByteArray& badSha : {QByteArray(63, 'a'), QByteArray(65, 'a'), QByteArray(64, 'g')}) {
    const auto c = qv::parseUpdatePage("<mxVersion>4.8</mxVersion><mxSha256>" + badSha + "</mxSha256>");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->sha256.isEmpty()) << badSha.constData();
  }

  EXPECT_FALSE(qv::parseUpdatePage(""));
  EXPECT_FALSE(qv::parseUpdatePage("<html>404 Not Found</html>"));
  EXPECT_FALSE(qv::parseUpdatePage("<mxVersion>4.8<script></mxVersion>"));
  EXPECT_FALSE(qv::parseUpdatePage("<mxVersion>latest</mxVersion>"));
  QByteArray huge = "<mxVersion>4.8</mxVersion>";
  huge += QByteArray(qv::kMaxUpdatePageBytes, ' ');
  EXPECT_FALSE(qv::parseUpdatePage(huge));
}

TEST(UpdatePage, DownloadMustBeHttps) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://example.org/q.deb", true}, {"HTTPS://example.org/q.deb", true},
      {"http://example.org/q.deb", false}, {"ftp://example.org/q.deb", false},
      {"file:///tmp/q.deb", false},        {"https:///q.deb", false},
      {"/q.deb", false},                   {"", false},
  };
  for (const Case& c : cases) {
    qv::UpdatePage page;
    page.download = QString::fromLatin1(c.url);
    EXPECT_EQ(qv::downloadAddress(page).has_value(), c.ok) << c.url;
  }
}

TEST(UpdatePage, SavedNameIsACleanBaseNameOfAPackage) {
  struct Case {
    const char* clientSideName;
    const char* download;
    const char* expected;
  };
  const Case cases[] = {
      {"quorvex_4.10_amd64.deb", "", "quorvex_4.10_amd64.deb"},
      {"../../.bashrc", "", "bashrc.deb"},
      {"..\\..\\evil.deb", "", "evil.deb"},
      {"/etc/cron.d/job", "", "job.deb"},
      {"a b;rm -rf ~.deb", "", "abrm-rf.deb"},
      {"-rf.deb", "", "rf.deb"},
      {"..", "https://h/dl/quorvex_4.8.deb?x=1", "quorvex_4.8.deb"},
      {"", "https://h/dl/", "update.deb"},
      {"", "", "update.deb"},
      {"setup.sh", "", "setup.sh.deb"},
      {"Q.DEB", "", "Q.DEB"},
  };
  for (const Case& c : cases) {
    qv::UpdatePage page;
    page.clientSideName = QString::fromUtf8(c.clientSideName);
    page.download = QString::fromUtf8(c.download);
    EXPECT_EQ(qv::downloadFileName(page), QString::fromUtf8(c.expected)) << c.clientSideName;
  }
  qv::UpdatePage longName;
  longName.clientSideName = QString(300, u'a') + QStringLiteral(".deb");
  const QString name = qv::downloadFileName(longName);
  EXPECT_LE(name.size(), 100);
  EXPECT_TRUE(name.endsWith(QStringLiteral(".deb")));
}

}  // namespace
