// The site in a real browser: tests/e2e/live_page.mjs drives Debian's headless Chromium
// (playwright-core, installed by tests/e2e/install.sh) against the real headless program.
#include "WebProgramFixture.h"

#include <QFileInfo>

namespace {

using WebBrowser = qvtest::WebProgramTest;

TEST_F(WebBrowser, BrowserLogsInWatchesAndSwitchesMonitoring) {
  const QString e2e = qvtest::sourceDir() + QStringLiteral("/tests/e2e");
  ASSERT_TRUE(QFileInfo::exists(e2e + QStringLiteral("/node_modules/playwright-core/package.json")))
      << "run tests/e2e/install.sh first";
  writeSettings({});
  startProgram({camerasFile()});
  ASSERT_TRUE(server.control(QStringLiteral("scene=box")));

  QProcess node;
  node.setWorkingDirectory(e2e);
  node.setProcessChannelMode(QProcess::MergedChannels);
  node.start(QStringLiteral("node"), {QStringLiteral("live_page.mjs"), QString::number(port),
                                      QStringLiteral("admin"), QStringLiteral("adminpw")});
  ASSERT_TRUE(node.waitForStarted(10000));
  ASSERT_TRUE(node.waitForFinished(120000));
  const QString said = QString::fromUtf8(node.readAll());
  EXPECT_EQ(node.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(node.exitCode(), 0) << said.toStdString() << output().toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("picture reloads resumed after refused loads"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("monitoring link toggled twice"))) << said.toStdString();
  EXPECT_TRUE(output().contains(QStringLiteral("Monitoring is started on camera Yard")));
  EXPECT_TRUE(output().contains(QStringLiteral("Monitoring is stopped on camera Yard")));
  endProgram();
}

}  // namespace
