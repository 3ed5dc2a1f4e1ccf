#pragma once
// The event log below the camera grid: a table of dated one-line messages, some ending in a link
// (a recording's file or a web address) drawn blue and underlined and activated by a click.
// A row's link is whatever its writer handed over as the link, never read out of the text.
#include <QDateTime>
#include <QString>
#include <QWidget>

class QTableWidget;

namespace qv {

struct LogLineParts {
  QString message;  // everything shown as plain text
  QString link;     // the link target; empty when the row has none
};

class EventLogWidget : public QWidget {
  Q_OBJECT
public:
  // Columns of the table; the link column is never visible.
  enum Column { LinkColumn = 0, DateColumn = 1, TimeColumn = 2, MessageColumn = 3, ColumnCount = 4 };
  static constexpr int kRowHeight = 20;

  explicit EventLogWidget(QWidget* parent = nullptr);
  ~EventLogWidget() override;

  // Adds one line dated `when` (short date, long time of the system locale), selects and scrolls
  // to it. The first line fills the initial empty row. GUI thread only. The row shows `text`
  // followed by `link`; only a non-empty `link` makes a link, whatever `text` says.
  void logLineWithLink(const QString& text, const QString& link, const QDateTime& when);
  void logLine(const QString& text, const QDateTime& when) { logLineWithLink(text, QString(), when); }
  void logLine(const QString& text) { logLine(text, QDateTime::currentDateTime()); }

  // Sets the header texts again in the current language.
  void retranslate();

  // Gives the message column the window's width less the date and time columns and 20 pixels.
  void fitMessageColumn(int windowWidth);

  int rowCount() const;
  LogLineParts rowParts(int row) const;
  QString dateText(int row) const;
  QString timeText(int row) const;

  // The link zone of a row in viewport X coordinates: the hand cursor shows strictly between
  // the two; both are equal (an empty zone) for a row without a link or out of range.
  int linkZoneStartX(int row) const;
  int linkZoneEndX(int row) const;
  // Whether a viewport point lies over a link (the hand-cursor rule).
  bool isOverLink(const QPoint& viewportPos) const;

  QTableWidget* table() const { return m_table; }

signals:
  // A mouse button was released over a row's link; the owner opens web addresses in the
  // browser and files in the player.
  void linkActivated(const QString& link);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void updateCursor(const QPoint& viewportPos);

  QTableWidget* m_table = nullptr;  // object name "sgMessages"
};

}  // namespace qv
