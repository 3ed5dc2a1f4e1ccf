#include "ui/eventlog/EventLogWidget.h"

#include "core/startup/Translation.h"
#include "ui/eventlog/LinkDelegate.h"
#include "ui/eventlog/LogTimeFormat.h"

#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

QTableWidgetItem* readOnlyItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);  // owned by the table once set
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

QString cellText(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text() : QString();
}

}  // namespace

EventLogWidget::EventLogWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_table = new QTableWidget(1, ColumnCount, this);
  m_table->setObjectName(QStringLiteral("sgMessages"));
  layout->addWidget(m_table);

  retranslate();
  m_table->setColumnHidden(LinkColumn, true);
  m_table->verticalHeader()->hide();
  m_table->verticalHeader()->setMinimumSectionSize(kRowHeight);
  m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
  m_table->horizontalHeader()->setHighlightSections(false);
  m_table->horizontalHeader()->setStretchLastSection(false);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setWordWrap(false);
  m_table->setShowGrid(true);
  m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_table->setItemDelegateForColumn(MessageColumn, new LinkDelegate(LinkColumn, m_table));

  // The log sits on the window's own colour rather than the white of an edit field.
  QPalette pal = m_table->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Window));
  m_table->setPalette(pal);

  // Date and time columns wide enough for this locale's longest forms.
  const QFontMetrics fm(m_table->font());
  const QDateTime sample(QDate(2026, 12, 28), QTime(23, 58, 58));
  m_table->setColumnWidth(DateColumn, qMax(70, fm.horizontalAdvance(logDateText(sample)) + 16));
  m_table->setColumnWidth(TimeColumn, qMax(70, fm.horizontalAdvance(logTimeText(sample)) + 16));
  m_table->setColumnWidth(MessageColumn, 400);

  m_table->setMouseTracking(true);
  m_table->viewport()->setMouseTracking(true);
  m_table->viewport()->installEventFilter(this);
}

EventLogWidget::~EventLogWidget() = default;

void EventLogWidget::logLineWithLink(const QString& text, const QString& link,
                                     const QDateTime& when) {
  // The table starts with one empty row; the first line fills it, later lines append.
  if (!cellText(m_table, 0, DateColumn).isEmpty() || m_table->rowCount() == 0)
    m_table->insertRow(m_table->rowCount());
  const int row = m_table->rowCount() - 1;
  const LogLineParts parts{text, link};
  m_table->setItem(row, LinkColumn, readOnlyItem(parts.link));
  m_table->setItem(row, DateColumn, readOnlyItem(logDateText(when)));
  m_table->setItem(row, TimeColumn, readOnlyItem(logTimeText(when)));
  QTableWidgetItem* message = readOnlyItem(parts.message);
  if (!parts.link.isEmpty()) message->setToolTip(parts.link);
  m_table->setItem(row, MessageColumn, message);
  m_table->selectRow(row);
  m_table->scrollToItem(message);
}

void EventLogWidget::retranslate() {
  m_table->setHorizontalHeaderLabels({QString(), qv::tr(QStringLiteral("Date")),
                                      qv::tr(QStringLiteral("Time")), qv::tr(QStringLiteral("Message"))});
}

void EventLogWidget::fitMessageColumn(int windowWidth) {
  const int width = windowWidth - m_table->columnWidth(DateColumn) - m_table->columnWidth(TimeColumn) - 20;
  // A window narrower than the date and time columns leaves the message column empty, not negative.
  m_table->setColumnWidth(MessageColumn, qMax(0, width));
}

int EventLogWidget::rowCount() const { return m_table->rowCount(); }

LogLineParts EventLogWidget::rowParts(int row) const {
  return {cellText(m_table, row, MessageColumn), cellText(m_table, row, LinkColumn)};
}

QString EventLogWidget::dateText(int row) const { return cellText(m_table, row, DateColumn); }
QString EventLogWidget::timeText(int row) const { return cellText(m_table, row, TimeColumn); }

int EventLogWidget::linkZoneStartX(int row) const {
  const LogLineParts parts = rowParts(row);
  const int left = m_table->columnViewportPosition(MessageColumn);
  if (parts.link.isEmpty()) return left;
  return left + QFontMetrics(m_table->font()).horizontalAdvance(parts.message);
}

int EventLogWidget::linkZoneEndX(int row) const {
  const LogLineParts parts = rowParts(row);
  const int start = linkZoneStartX(row);
  if (parts.link.isEmpty()) return start;
  return start + QFontMetrics(m_table->font()).horizontalAdvance(parts.link);
}

bool EventLogWidget::isOverLink(const QPoint& viewportPos) const {
  const int row = m_table->rowAt(viewportPos.y());
  if (row < 0 || rowParts(row).link.isEmpty()) return false;
  return viewportPos.x() > linkZoneStartX(row) && viewportPos.x() < linkZoneEndX(row);
}

void EventLogWidget::updateCursor(const QPoint& viewportPos) {
  if (isOverLink(viewportPos))
    m_table->viewport()->setCursor(Qt::PointingHandCursor);
  else
    m_table->viewport()->unsetCursor();
}

bool EventLogWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_table->viewport()) {
    switch (event->type()) {
      case QEvent::MouseMove:
        updateCursor(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
      case QEvent::Leave:
        m_table->viewport()->unsetCursor();
        break;
      case QEvent::MouseButtonRelease: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (isOverLink(pos)) emit linkActivated(rowParts(m_table->rowAt(pos.y())).link);
        break;
      }
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv
