/*
 * Keeps a few per-user values in an INI file at the path filePathFor builds. Every accessor opens
 * its own QSettings on that path, so nothing is cached between calls, and each write is synced
 * before it returns its status. open is meant to run first: it makes sure the folder and the file
 * exist and can be read. Numbers go through readInt, which reads the stored text, so a hand-edited
 * value with spaces still counts, and anything outside the coordinate bound is treated as absent.
 */
#include "platform/UserRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "platform/AppPaths.h"

namespace qv {

namespace {
// Window bounds far outside any screen are not ones this program wrote.
constexpr int kMaxCoordinate = 1000000;

const QString kLanguage = QStringLiteral("Language");
const QString kIsAdmin = QStringLiteral("ia");
const QString kLeft = QStringLiteral("formpos_left");
const QString kTop = QStringLiteral("formpos_top");
const QString kWidth = QStringLiteral("formpos_width");
const QString kHeight = QStringLiteral("formpos_height");
const QString kMaximized = QStringLiteral("formpos_maximized");
const QString kVideoQuality = QStringLiteral("mpeg4_quantiser");

// The value is read as text and trimmed before conversion: " 42 " gives 42, while "4.2", "abc" or
// 2000000 return false and leave out untouched. The same bound applies to the video quality, which
// then also checks its own min..max range.
bool readInt(const QSettings& settings, const QString& key, int& out) {
  if (!settings.contains(key)) return false;
  bool ok = false;
  const int value = settings.value(key).toString().trimmed().toInt(&ok);
  if (!ok || value < -kMaxCoordinate || value > kMaxCoordinate) return false;
  out = value;
  return true;
}
}  // namespace

UserRegistry::UserRegistry(const QString& applicationTitle)
    : m_path(filePathFor(applicationTitle)) {}

QString UserRegistry::filePathFor(const QString& applicationTitle) {
  return userConfigHome() + QStringLiteral("/Tandrel/") + titleFileName(applicationTitle) +
         QStringLiteral(".conf");
}

bool UserRegistry::open() {
  // The folder must exist before QFile can create the file in it. An existing file is left as it
  // is; only a missing one is created, empty.
  if (!ensureDirectory(QFileInfo(m_path).absolutePath())) return false;
  QFile file(m_path);
  if (!file.exists() && !file.open(QIODevice::WriteOnly)) return false;
  file.close();
  if (!QFileInfo(m_path).isReadable()) return false;
  const QSettings settings(m_path, QSettings::IniFormat);
  return settings.status() != QSettings::AccessError;
}

QString UserRegistry::language() const {
  const QSettings settings(m_path, QSettings::IniFormat);
  if (!settings.contains(kLanguage)) return {};
  const QString value = settings.value(kLanguage).toString();
  // Present but empty stays distinguishable from absent.
  return value.isNull() ? QStringLiteral("") : value;
}

bool UserRegistry::isAdministrator() const {
  const QSettings settings(m_path, QSettings::IniFormat);
  return settings.value(kIsAdmin, true).toBool();
}

bool UserRegistry::writeIsAdministrator(bool administrator) {
  QSettings settings(m_path, QSettings::IniFormat);
  settings.setValue(kIsAdmin, administrator);
  // The file is written here, so a write that failed shows up in the status returned just after.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

int UserRegistry::videoQuality(int fallback, int min, int max) const {
  const QSettings settings(m_path, QSettings::IniFormat);
  int value = 0;
  if (!readInt(settings, kVideoQuality, value) || value < min || value > max) return fallback;
  return value;
}

bool UserRegistry::writeVideoQuality(int quantiser) {
  QSettings settings(m_path, QSettings::IniFormat);
  settings.setValue(kVideoQuality, quantiser);
  settings.sync();
  return settings.status() == QSettings::NoError;
}

bool UserRegistry::readWindowPosition(WindowPosition& position) const {
  const QSettings settings(m_path, QSettings::IniFormat);
  // Only formpos_left decides the result. A missing or invalid top, width or height keeps whatever
  // the caller had put in position.
  const bool hasLeft = readInt(settings, kLeft, position.left);
  readInt(settings, kTop, position.top);
  readInt(settings, kWidth, position.width);
  readInt(settings, kHeight, position.height);
  int maximized = 0;
  // Any valid number other than 1 means not maximized; an absent or invalid value keeps the
  // caller's.
  if (readInt(settings, kMaximized, maximized)) position.maximized = maximized == 1;
  return hasLeft;
}

bool UserRegistry::writeWindowPosition(const WindowPosition& position) {
  QSettings settings(m_path, QSettings::IniFormat);
  settings.setValue(kLeft, position.left);
  settings.setValue(kTop, position.top);
  settings.setValue(kWidth, position.width);
  settings.setValue(kHeight, position.height);
  settings.setValue(kMaximized, position.maximized ? 1 : 0);
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace qv
