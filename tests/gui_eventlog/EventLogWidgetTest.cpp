#include "ui/eventlog/EventLogWidget.h"
#include "ui/eventlog/LogTimeFormat.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <iterator>

namespace qv {
namespace {

class EventLogWidgetTest : public ::testing::Test {
protected:
  void SetUp() override {
    log.resize(900, 200);
    log.show();
    QApplication::processEvents();
  }

  QWidget* viewport() const { return log.table()->viewport(); }

  // The vertical middle of a row in viewport coordinates.
  int rowMiddle(int row) const { return log.table()->rowViewportPosition(row) + EventLogWidget::kRowHeight / 2; }

  void send(QEvent::Type type, const QPoint& pos) {
    QMouseEvent event(type, QPointF(pos), viewport()->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &event);
  }

  bool handCursorAt(const QPoint& pos) {
    send(QEvent::MouseMove, pos);
    return viewport()->testAttribute(Qt::WA_SetCursor) && viewport()->cursor().shape() == Qt::PointingHandCursor;
  }

  // Strongly blue pixels of a row between two viewport X positions, as drawn on screen.
  int bluePixelsInRow(int row, int x0, int x1) const {
    const QImage shot = viewport()->grab().toImage();
    const int top = log.table()->rowViewportPosition(row);
    int blue = 0;
    for (int x = qMax(0, x0); x < qMin(shot.width(), x1); ++x)
      for (int y = top; y < top + EventLogWidget::kRowHeight; ++y) {
        const QColor c = shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio());
        if (c.blue() > 150 && c.red() < 100 && c.green() < 100) ++blue;
      }
    return blue;
  }

  EventLogWidget log;
  const QDateTime when{QDate(2026, 12, 13), QTime(18, 5, 7)};
};

TEST_F(EventLogWidgetTest, StartsWithOneEmptyRowAndFourColumns) {
  QTableWidget* table = log.table();
  EXPECT_EQ(table->objectName(), QStringLiteral("sgMessages"));
  EXPECT_EQ(table->columnCount(), 4);
  EXPECT_EQ(log.rowCount(), 1);
  EXPECT_TRUE(log.dateText(0).isEmpty());
  EXPECT_TRUE(table->isColumnHidden(EventLogWidget::LinkColumn));
  EXPECT_EQ(table->horizontalHeaderItem(EventLogWidget::DateColumn)->text(), QStringLiteral("Date"));
  EXPECT_EQ(table->horizontalHeaderItem(EventLogWidget::TimeColumn)->text(), QStringLiteral("Time"));
  EXPECT_EQ(table->horizontalHeaderItem(EventLogWidget::MessageColumn)->text(), QStringLiteral("Message"));
  EXPECT_EQ(table->rowHeight(0), EventLogWidget::kRowHeight);
  EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(EventLogWidgetTest, FirstLineFillsTheEmptyRowThenLinesAppendAndTheLastIsSelected) {
  log.logLine(QStringLiteral("Camera 1: connected"), when);
  ASSERT_EQ(log.rowCount(), 1);
  EXPECT_EQ(log.rowParts(0).message, QStringLiteral("Camera 1: connected"));
  EXPECT_EQ(log.dateText(0), logDateText(when));
  EXPECT_EQ(log.timeText(0), logTimeText(when));
  EXPECT_FALSE(log.timeText(0).isEmpty());

  log.logLineWithLink(QStringLiteral("Output file: "), QStringLiteral("/r/cam 1.mp4"), when.addSecs(1));
  ASSERT_EQ(log.rowCount(), 2);
  EXPECT_EQ(log.rowParts(0).message, QStringLiteral("Camera 1: connected"));  // untouched
  EXPECT_EQ(log.rowParts(1).message, QStringLiteral("Output file: "));
  EXPECT_EQ(log.rowParts(1).link, QStringLiteral("/r/cam 1.mp4"));
  EXPECT_EQ(log.table()->rowHeight(1), EventLogWidget::kRowHeight);

  for (int i = 0; i < 30; ++i) log.logLine(QStringLiteral("line %1").arg(i), when);
  EXPECT_EQ(log.rowCount(), 32);
  const QList<QTableWidgetSelectionRange> ranges = log.table()->selectedRanges();
  ASSERT_EQ(ranges.size(), 1);
  EXPECT_EQ(ranges.first().topRow(), 31);
  EXPECT_EQ(ranges.first().bottomRow(), 31);
  QApplication::processEvents();
  // Scrolled so that the last row is in view.
  const int y = log.table()->rowViewportPosition(31);
  EXPECT_GE(y, 0);
  EXPECT_LE(y + EventLogWidget::kRowHeight, viewport()->height());
}

TEST_F(EventLogWidgetTest, EmptyLineStillTakesItsRow) {
  log.logLine(QString(), when);
  log.logLine(QStringLiteral("next"), when);
  EXPECT_EQ(log.rowCount(), 2);
  EXPECT_EQ(log.rowParts(1).message, QStringLiteral("next"));
}

TEST_F(EventLogWidgetTest, HandCursorOnlyOverTheLink) {
  log.logLine(QStringLiteral("plain message without link"), when);
  log.logLineWithLink(QStringLiteral("Cam: Output file: "), QStringLiteral("/recordings/cam1.mp4"), when);
  const int start = log.linkZoneStartX(1);
  const int end = log.linkZoneEndX(1);
  const int columnLeft = log.table()->columnViewportPosition(EventLogWidget::MessageColumn);
  ASSERT_GT(start, columnLeft + 20);  // the message text comes first
  ASSERT_GT(end, start + 20);
  EXPECT_EQ(log.linkZoneStartX(0), log.linkZoneEndX(0));  // no link, no zone

  const int y = rowMiddle(1);
  EXPECT_TRUE(handCursorAt({(start + end) / 2, y}));
  EXPECT_TRUE(handCursorAt({start + 1, y}));
  EXPECT_TRUE(handCursorAt({end - 1, y}));
  // The zone's edges are outside it (strictly between), as are the message text and the space
  // after the link.
  EXPECT_FALSE(handCursorAt({start, y}));
  EXPECT_FALSE(handCursorAt({end, y}));
  EXPECT_FALSE(handCursorAt({columnLeft + 5, y}));
  EXPECT_FALSE(handCursorAt({end + 30, y}));
  // The same X over the row without a link, or below the last row.
  EXPECT_FALSE(handCursorAt({(start + end) / 2, rowMiddle(0)}));
  EXPECT_FALSE(handCursorAt({(start + end) / 2, rowMiddle(1) + 3 * EventLogWidget::kRowHeight}));
  // Back over the link after leaving it.
  EXPECT_TRUE(handCursorAt({(start + end) / 2, y}));
}

TEST_F(EventLogWidgetTest, ReleaseOverTheLinkActivatesIt) {
  log.logLineWithLink(QStringLiteral("Output file: "), QStringLiteral("/recordings/cam1.mp4"), when);
  log.logLineWithLink(QStringLiteral("Web access configured successfully: "),
                      QStringLiteral("http://198.51.100.7:8080"), when);
  log.logLine(QStringLiteral("no link here at all, just a long message"), when);
  QStringList activated;
  QObject::connect(&log, &EventLogWidget::linkActivated, [&](const QString& link) { activated << link; });

  const auto releaseAt = [&](int row, int x) { send(QEvent::MouseButtonRelease, {x, rowMiddle(row)}); };
  const auto middle = [&](int row) { return (log.linkZoneStartX(row) + log.linkZoneEndX(row)) / 2; };

  releaseAt(0, middle(0));
  EXPECT_EQ(activated, QStringList{QStringLiteral("/recordings/cam1.mp4")});
  activated.clear();

  releaseAt(1, middle(1));
  EXPECT_EQ(activated, QStringList{QStringLiteral("http://198.51.100.7:8080")});
  activated.clear();

  // Over the message text of a linked row, and anywhere on a row without a link: nothing.
  releaseAt(0, log.table()->columnViewportPosition(EventLogWidget::MessageColumn) + 10);
  releaseAt(2, middle(0));
  releaseAt(0, log.linkZoneEndX(0) + 40);
  EXPECT_TRUE(activated.isEmpty()) << activated.join(u',').toStdString();
}

TEST_F(EventLogWidgetTest, MessageColumnFillsTheWindowWidth) {
  QTableWidget* table = log.table();
  const int fixed = table->columnWidth(EventLogWidget::DateColumn) + table->columnWidth(EventLogWidget::TimeColumn);
  EXPECT_GT(table->columnWidth(EventLogWidget::DateColumn), 0);
  log.fitMessageColumn(1200);
  EXPECT_EQ(table->columnWidth(EventLogWidget::MessageColumn), 1200 - fixed - 20);
  log.fitMessageColumn(700);
  EXPECT_EQ(table->columnWidth(EventLogWidget::MessageColumn), 700 - fixed - 20);
  // Narrower than the other columns: the message column shrinks to nothing, never below.
  log.fitMessageColumn(fixed / 2);
  EXPECT_EQ(table->columnWidth(EventLogWidget::MessageColumn), 0);
  EXPECT_EQ(table->columnWidth(EventLogWidget::DateColumn) + table->columnWidth(EventLogWidget::TimeColumn), fixed);
}

TEST_F(EventLogWidgetTest, LinkedRowPaintsBlueLinkAfterTheMessage) {
  log.logLineWithLink(QStringLiteral("Output file: "), QStringLiteral("/recordings/cam1.mp4"), when);
  log.logLine(QStringLiteral("selected row"), when);  // row 0 is no longer selected
  log.fitMessageColumn(900);
  QApplication::processEvents();
  EXPECT_GT(bluePixelsInRow(0, log.linkZoneStartX(0), log.linkZoneEndX(0) + 3), 20);
  EXPECT_EQ(bluePixelsInRow(0, log.table()->columnViewportPosition(EventLogWidget::MessageColumn),
                            log.linkZoneStartX(0)),
            0);
}

// Outside text reaches the log (SMS texts, camera names, server replies): whatever it says, a
// plain line is plain text. Only a link handed over as such makes a link.
TEST_F(EventLogWidgetTest, PlainLinesNeverBecomeLinksWhateverTheySay) {
  const char* hostile[] = {
      "Output file: /home/u/x.desktop",
      "SMS from +15550100: Output file: /home/u/.local/share/applications/evil.desktop",
      "Web access configured successfully: http://203.0.113.9/",
      "Cam 1: Output file:  /tmp/a.sh",
  };
  for (const char* text : hostile) log.logLine(QString::fromUtf8(text), when);
  log.logLine(QStringLiteral("selected row"), when);
  log.fitMessageColumn(900);
  QApplication::processEvents();
  QStringList activated;
  QObject::connect(&log, &EventLogWidget::linkActivated, [&](const QString& link) { activated << link; });
  const int left = log.table()->columnViewportPosition(EventLogWidget::MessageColumn);
  const int right = left + log.table()->columnWidth(EventLogWidget::MessageColumn);
  for (int row = 0; row < int(std::size(hostile)); ++row) {
    SCOPED_TRACE(hostile[row]);
    EXPECT_EQ(log.rowParts(row).message, QString::fromUtf8(hostile[row]));
    EXPECT_TRUE(log.rowParts(row).link.isEmpty());
    EXPECT_EQ(log.linkZoneStartX(row), log.linkZoneEndX(row));
    EXPECT_EQ(bluePixelsInRow(row, left, right), 0);
    for (int x = left + 5; x < right; x += 25) {
      EXPECT_FALSE(handCursorAt({x, rowMiddle(row)}));
      send(QEvent::MouseButtonRelease, {x, rowMiddle(row)});
    }
  }
  EXPECT_TRUE(activated.isEmpty()) << activated.join(u',').toStdString();
}

TEST_F(EventLogWidgetTest, TheLinkIsExactlyWhatWasHandedOver) {
  // Text and link are kept apart as given: no marker is looked for, none is needed, and a
  // marker inside the link stays part of it.
  log.logLineWithLink(QStringLiteral("Video recording is complete on camera Yard. Output file: "),
                      QStringLiteral("/rec/Yard Output file: 2.avi"), when);
  log.logLineWithLink(QStringLiteral("Recording: "), QStringLiteral("/rec/b.avi"), when);
  EXPECT_EQ(log.rowParts(0).message, QStringLiteral("Video recording is complete on camera Yard. Output file: "));
  EXPECT_EQ(log.rowParts(0).link, QStringLiteral("/rec/Yard Output file: 2.avi"));
  EXPECT_EQ(log.rowParts(1).message, QStringLiteral("Recording: "));
  EXPECT_EQ(log.rowParts(1).link, QStringLiteral("/rec/b.avi"));
  EXPECT_EQ(log.table()->item(1, EventLogWidget::MessageColumn)->toolTip(), QStringLiteral("/rec/b.avi"));
}

}  // namespace
}  // namespace qv
