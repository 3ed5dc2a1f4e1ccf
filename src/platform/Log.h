#pragma once
// The program's event log as seen from code that has no window: a line goes to whatever
// sink the application installed (the GUI's event log table, or standard output when headless).
//
// A line may end in a link (a recording's file, a web address). The link travels beside the
// text, never inside it: only the program's own lines can carry one, so outside text that
// reaches the log (an SMS, a camera's name) can never turn into something a click opens.
//
// Outside text may also hold control characters: a line break would write a second, made-up
// line, and escape sequences would reach the terminal. Every line's text is therefore escaped
// (see escapeControlCharacters) before any sink sees it.
#include <QString>
#include <concepts>
#include <functional>

namespace qv {

// How serious a line is. Only standard output under systemd's journal shows it (as the
// line's syslog priority); the window's log and a terminal show every line alike.
enum class LogLevel { Error, Warning, Info };

// `link` is empty for a plain line.
using LogSink = std::function<void(const QString& text, const QString& link)>;

// Installs the sink; an empty function restores the default (standard output with date and time,
// or with the syslog priority instead of the date when JOURNAL_STREAM says stdout is the journal).
void setLogSink(LogSink sink);

// A sink that only wants the line as shown (text followed by link), e.g. to capture it.
template <typename LineSink>
  requires std::invocable<LineSink&, const QString&> &&
           (!std::invocable<LineSink&, const QString&, const QString&>)
void setLogSink(LineSink lineSink) {
  setLogSink(LogSink([sink = std::move(lineSink)](const QString& text, const QString& link) mutable {
    sink(text + link);
  }));
}

// Appends one line to the event log. Safe from any thread; the sink decides where it runs.
// Whatever the line contains, it carries no link.
void logLine(const QString& line);
// The same with its level: errors (failures, lost connections) and warnings say so here.
void logLine(LogLevel level, const QString& line);

// Appends a line shown as `text` followed by `link` (put the separating space at the end of
// `text`), of which only `link` is the link. For the program's own lines only: `link` must be a
// file this program wrote or an address it made.
void logLineWithLink(const QString& text, const QString& link);

// C0 controls, DEL, C1 controls and the Unicode line and paragraph separators written as
// visible escapes: "\n", "\r", "\t", "\x1b", "\x85", "\u2028". Everything else is kept.
QString escapeControlCharacters(const QString& text);

// The syslog priority the journal files a line of `level` under: 3, 4 or 6.
int syslogPriority(LogLevel level);

// Routes Qt's own messages (qWarning and the like) the same way as the log's lines: under the
// journal each goes to standard error with its priority (qCritical and qFatal 3, qWarning 4,
// the rest 6) and escaped; on a terminal Qt's usual output is left as it was.
void installQtMessageLevels();

}  // namespace qv
