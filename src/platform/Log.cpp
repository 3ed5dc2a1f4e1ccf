#include "platform/Log.h"

#include <QDateTime>
#include <QMutex>
#include <cstdio>

namespace qv {
namespace {
QMutex gSinkMutex;
LogSink gSink;
QtMessageHandler gPreviousQtHandler = nullptr;

// systemd sets JOURNAL_STREAM for a service whose output goes to the journal; the journal
// stamps each line itself and reads a leading "<N>" as its priority.
bool toJournal() { return qEnvironmentVariableIsSet("JOURNAL_STREAM"); }

void writeLine(std::FILE* stream, const QString& line) {
  const QByteArray bytes = (line + u'\n').toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

QString journalPrefix(int priority) { return u'<' + QString::number(priority) + u'>'; }

void writeToStdout(LogLevel level, const QString& line) {
  if (toJournal())
    writeLine(stdout, journalPrefix(syslogPriority(level)) + line);
  else
    writeLine(stdout,
              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + line);
}

void deliver(LogLevel level, const QString& rawText, const QString& link) {
  const QString text = escapeControlCharacters(rawText);
  LogSink sink;
  {
    QMutexLocker lock(&gSinkMutex);
    sink = gSink;
  }
  if (sink)
    sink(text, link);
  else
    // Here the link is only shown, never opened: a path with a line break must not break the line.
    writeToStdout(level, text + escapeControlCharacters(link));
}

void appendEscape(QString& out, char16_t c) {
  switch (c) {
    case u'\n': out += QLatin1String("\\n"); return;
    case u'\r': out += QLatin1String("\\r"); return;
    case u'\t': out += QLatin1String("\\t"); return;
    default: break;
  }
  if (c < 0x100)
    out += QLatin1String("\\x") + QString::number(c, 16).rightJustified(2, u'0');
  else
    out += QLatin1String("\\u") + QString::number(c, 16).rightJustified(4, u'0');
}

bool isControl(char16_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

void qtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!toJournal()) {
    if (gPreviousQtHandler)
      gPreviousQtHandler(type, context, message);
    else
      writeLine(stderr, qFormatLogMessage(type, context, message));
    return;
  }
  LogLevel level = LogLevel::Info;
  if (type == QtCriticalMsg || type == QtFatalMsg) level = LogLevel::Error;
  else if (type == QtWarningMsg) level = LogLevel::Warning;
  writeLine(stderr, journalPrefix(syslogPriority(level)) + escapeControlCharacters(message));
}
}  // namespace

QString escapeControlCharacters(const QString& text) {
  qsizetype first = 0;
  while (first < text.size() && !isControl(text.at(first).unicode())) ++first;
  if (first == text.size()) return text;  // the usual case: nothing to copy
  QString out = text.left(first);
  out.reserve(text.size() + 8);
  for (qsizetype i = first; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (isControl(c))
      appendEscape(out, c);
    else
      out += QChar(c);
  }
  return out;
}

int syslogPriority(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return 3;
    case LogLevel::Warning: return 4;
    case LogLevel::Info: break;
  }
  return 6;
}

void installQtMessageLevels() {
  QtMessageHandler previous = qInstallMessageHandler(&qtMessage);
  if (previous != &qtMessage) gPreviousQtHandler = previous;
}

void setLogSink(LogSink sink) {
  QMutexLocker lock(&gSinkMutex);
  gSink = std::move(sink);
}

void logLine(const QString& line) { deliver(LogLevel::Info, line, QString()); }

void logLine(LogLevel level, const QString& line) { deliver(level, line, QString()); }

void logLineWithLink(const QString& text, const QString& link) { deliver(LogLevel::Info, text, link); }

}  // namespace qv
