#pragma once
// The program's event log as seen from code that has no window: a line goes to whatever
// sink the application installed (the GUI's event log table, or standard output when headless).
//
// A line may end in a link (a recording's file, a web address). The link travels beside the
// text, never inside it: only the program's own lines can carry one, so outside text that
// reaches the log (an SMS, a camera's name) can never turn into something a click opens.
#include <QString>
#include <concepts>
#include <functional>

namespace qv {

// `link` is empty for a plain line.
using LogSink = std::function<void(const QString& text, const QString& link)>;

// Installs the sink; an empty function restores the default (standard output with date and time).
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

// Appends a line shown as `text` followed by `link` (put the separating space at the end of
// `text`), of which only `link` is the link. For the program's own lines only: `link` must be a
// file this program wrote or an address it made.
void logLineWithLink(const QString& text, const QString& link);

}  // namespace qv
