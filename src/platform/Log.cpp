#include "platform/Log.h"

#include <QDateTime>
#include <QMutex>
#include <cstdio>

namespace qv {
namespace {
QMutex gSinkMutex;
LogSink gSink;

void writeToStdout(const QString& line) {
  const QString stamped =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + line + u'\n';
  const QByteArray bytes = stamped.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fflush(stdout);
}

void deliver(const QString& text, const QString& link) {
  LogSink sink;
  {
    QMutexLocker lock(&gSinkMutex);
    sink = gSink;
  }
  if (sink)
    sink(text, link);
  else
    writeToStdout(text + link);
}
}  // namespace

void setLogSink(LogSink sink) {
  QMutexLocker lock(&gSinkMutex);
  gSink = std::move(sink);
}

void logLine(const QString& line) { deliver(line, QString()); }

void logLineWithLink(const QString& text, const QString& link) { deliver(text, link); }

}  // namespace qv
