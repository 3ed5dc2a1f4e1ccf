#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "MockPrompt.h"
#include "core/startup/Branding.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/StartupEnvironment.h"
#include "core/startup/Translation.h"
#include "platform/Log.h"
#include "platform/XdgEnvironment.h"

using Outcome = qv::StartupEnvironment::Outcome;
using ::testing::StrictMock;

namespace {

class StartupEnvironmentTest : public qvtest::XdgEnvironment {
protected:
  void SetUp() override {
    XdgEnvironment::SetUp();
    qv::setErrorReportPrompt(&prompt);
    qv::setLogSink([this](const QString& line) { logged.append(line); });
    program = root() + QStringLiteral("/prefix/bin");
    share = root() + QStringLiteral("/prefix/share/quorvex");
    QDir().mkpath(program);
    QDir().mkpath(share);
  }
  void TearDown() override {
    qv::setErrorReportPrompt(nullptr);
    qv::setLogSink({});
    qv::translationTable().clear();
    qv::setCurrentLanguage(0);
    qv::setBranding(qv::defaultBranding());
    XdgEnvironment::TearDown();
  }
  void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  QStringList folders() const { return {program, share}; }

  StrictMock<qvtest::MockPrompt> prompt;
  QStringList logged;
  QString program;
  QString share;
};

TEST_F(StartupEnvironmentTest, WithoutFilesTheDefaultsApply) {
  const qv::StartupEnvironment env = qv::prepareStartupEnvironment(folders());
  ASSERT_EQ(env.outcome, Outcome::Ready);
  EXPECT_EQ(env.branding.applicationTitle, QStringLiteral("Quorvex"));
  EXPECT_EQ(env.branding.updateUrl, qv::builtInUpdateUrl());
  EXPECT_EQ(env.dataDirectory, dataHome() + QStringLiteral("/Quorvex"));
  EXPECT_TRUE(QFileInfo(env.recordingsFolder).isDir());
  EXPECT_EQ(env.registryPath, configHome() + QStringLiteral("/Tandrel/Quorvex.conf"));
  EXPECT_TRUE(env.isAdministrator);
  EXPECT_EQ(env.startLanguage, 0);
  EXPECT_FALSE(env.pictures.toolbarFileFound);
  EXPECT_TRUE(qv::translationTable().isEmpty());
}

TEST_F(StartupEnvironmentTest, BrandedTitleNamesTheDataDirectoryAndRegistry) {
  write(share + QStringLiteral("/cnd.ini"), "AppName=\"Alpha\"\r\nAppPub=\"Alpha Ltd\"\r\n");
  QImage strip(624, 48, QImage::Format_RGB32);
  strip.fill(Qt::white);
  ASSERT_TRUE(strip.save(share + QStringLiteral("/toolbar.bmp"), "BMP"));
  write(share + QStringLiteral("/transl.dt"), "2\nEnglish\nDeutsch\nen\nde\nDate\nDatum\n");
  QDir().mkpath(configHome() + QStringLiteral("/Tandrel"));
  write(configHome() + QStringLiteral("/Tandrel/Alpha.conf"), "[General]\nLanguage=de\nia=false\n");

  const qv::StartupEnvironment env = qv::prepareStartupEnvironment(folders());
  ASSERT_EQ(env.outcome, Outcome::Ready);
  EXPECT_EQ(qv::branding().applicationTitle, QStringLiteral("Alpha"));
  EXPECT_EQ(qv::branding().publisherName, QStringLiteral("Alpha Ltd"));
  EXPECT_TRUE(qv::branding().updateUrl.isEmpty());
  EXPECT_EQ(env.dataDirectory, dataHome() + QStringLiteral("/Alpha"));
  EXPECT_TRUE(QFileInfo(dataHome() + QStringLiteral("/Alpha/snapshots_video")).isDir());
  EXPECT_FALSE(env.isAdministrator);
  EXPECT_EQ(env.startLanguage, 1);
  EXPECT_EQ(qv::tr(QStringLiteral("Date")), QStringLiteral("Datum"));
  EXPECT_TRUE(env.pictures.toolbarFileFound);
  EXPECT_EQ(env.pictures.toolbarPictures.size(), 13);
}

TEST_F(StartupEnvironmentTest, PicturesWithoutBrandingFileAreIgnored) {
  QImage strip(624, 48, QImage::Format_RGB32);
  strip.fill(Qt::white);
  ASSERT_TRUE(strip.save(program + QStringLiteral("/toolbar.bmp"), "BMP"));
  const qv::StartupEnvironment env = qv::prepareStartupEnvironment(folders());
  EXPECT_FALSE(env.pictures.toolbarFileFound);
  EXPECT_TRUE(env.pictures.toolbarPictures.isEmpty());
}

TEST_F(StartupEnvironmentTest, UnusableRegistryStopsBeforeTheDataDirectory) {
  blockWithFile(configHome() + QStringLiteral("/Tandrel"));
  const QString text = QStringLiteral(
      "Make sure you have the rights to write to Registry. Then restart the program.");
  EXPECT_CALL(prompt, showError(text));
  const qv::StartupEnvironment env = qv::prepareStartupEnvironment(folders());
  EXPECT_EQ(env.outcome, Outcome::QuitAtOnce);
  EXPECT_FALSE(QFileInfo::exists(dataHome() + QStringLiteral("/Quorvex")));
  EXPECT_EQ(logged, QStringList{QStringLiteral("ERROR: ") + text});
}

TEST_F(StartupEnvironmentTest, DataDirectoryFailureClosesTheProgram) {
  blockWithFile(dataHome() + QStringLiteral("/Quorvex"));
  const QString text = QStringLiteral("Could not create application directory:\n") + dataHome() +
                       QStringLiteral("/Quorvex");
  EXPECT_CALL(prompt, showError(text));
  const qv::StartupEnvironment env = qv::prepareStartupEnvironment(folders());
  EXPECT_EQ(env.outcome, Outcome::CloseMainWindow);
}

}  // namespace
