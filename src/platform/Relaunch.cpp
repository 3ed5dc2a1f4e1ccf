#include "platform/Relaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace qv {

namespace {
// The kernel's own copy of argv; the limit only guards against a broken /proc.
constexpr qint64 kMaxCommandLineBytes = 4 * 1024 * 1024;

QStringList argumentsFromProc() {
  QFile file(QStringLiteral("/proc/self/cmdline"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.read(kMaxCommandLineBytes);
  if (bytes.isEmpty()) return {};
  QList<QByteArray> parts = bytes.split('\0');
  // Every argument ends in a NUL, which leaves one empty piece at the end.
  if (!parts.isEmpty() && parts.last().isEmpty() && bytes.endsWith('\0')) parts.removeLast();
  QStringList arguments;
  for (qsizetype i = 1; i < parts.size(); ++i) arguments << QString::fromLocal8Bit(parts.at(i));
  return arguments;
}
}  // namespace

QString executablePath() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QStringList originalArguments() {
  if (QFileInfo::exists(QStringLiteral("/proc/self/cmdline"))) return argumentsFromProc();
  return QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList();
}

bool startNewInstance(const QStringList& arguments) {
  const QString program = executablePath();
  if (program.isEmpty()) return false;
  return QProcess::startDetached(program, arguments, QDir::currentPath());
}

}  // namespace qv
