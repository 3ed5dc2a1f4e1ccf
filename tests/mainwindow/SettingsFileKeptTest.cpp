// A settings file read only in part, then View > Show Toolbar: the click is the user's change and
// is written, while the file as it was (with the accounts the read missed) stays beside it.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>

#include "MainWindowHarness.h"
#include "core/DatedBackup.h"
#include "core/GlobalSettings.h"
#include "core/SettingsFile.h"

namespace {

QByteArray get(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings file with two accounts whose user count, in the middle of the file, is damaged.
QByteArray damagedSettingsFile() {
  qv::TGlobalSettings s = qv::defaultGlobalSettings(0);
  s.AdminUser = {QStringLiteral("boss"), QStringLiteral("secret")};
  s.LimitedUsers = {{QStringLiteral("anna"), QStringLiteral("pw-a")}};
  QByteArray file = qv::encodeSettingsFile(s);
  // "anna" in UTF-16 follows its own length and the user count.
  const qsizetype anna = file.indexOf(QByteArray("a\0n\0n\0a\0", 8));
  if (anna >= 8) file.replace(anna - 8, 4, QByteArray("\x00\x00\x00\x40", 4));
  return file;
}

}  // namespace

TEST(SettingsFileReadInPart, ShowToolbarWritesTheChangeAndKeepsTheOldFile) {
  const QByteArray damaged = damagedSettingsFile();
  ASSERT_NE(damaged, qv::encodeSettingsFile(qv::defaultGlobalSettings(0)));
  qvtest::MainWindowHarness h(1, 1, 1, [&](QTemporaryDir& tmp) {
    const QString data = tmp.filePath(QStringLiteral("data/Quorvex"));
    QDir().mkpath(data);
    QFile f(data + QStringLiteral("/settings.dat"));
    if (f.open(QIODevice::WriteOnly)) f.write(damaged);
  });
  ASSERT_TRUE(h.started);
  const QString settingsDat = h.dataDirectory() + QStringLiteral("/settings.dat");
  ASSERT_EQ(get(settingsDat), damaged) << "the start-up wrote the settings file";

  QAction* toolbar = h.window->action("actShowToolbar");
  const bool wasShown = toolbar->isChecked();
  toolbar->trigger();

  qv::TGlobalSettings written = qv::defaultGlobalSettings(0);
  ASSERT_TRUE(qv::decodeSettingsFile(get(settingsDat), written).complete);
  EXPECT_EQ(written.ToolbarVisible, !wasShown);
  EXPECT_EQ(get(settingsDat + QStringLiteral(".bak")), damaged) << "the accounts are gone";
  const QStringList dated = qv::datedBackups(settingsDat);
  ASSERT_EQ(dated.size(), 1);
  EXPECT_EQ(get(dated[0]), damaged);

  // The second click replaces settings.dat.bak; the dated copy still holds the accounts.
  toolbar->trigger();
  EXPECT_EQ(qv::datedBackups(settingsDat), dated);
  EXPECT_EQ(get(dated[0]), damaged);
}
