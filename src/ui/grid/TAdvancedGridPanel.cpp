#include "ui/grid/TAdvancedGridPanel.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUuid>
#include <algorithm>
#include <new>

#include "core/Camera.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/Prompt.h"
#include "core/startup/Translation.h"
#include "ui/grid/CameraView.h"

namespace qv {

namespace {
constexpr int kViewMargin = 10;   // each view's distance to its cell's edges
constexpr int kFrameInset = 5;    // the cell frame's outline lies this far inside the cell
constexpr int kFrameWidth = 5;
const QColor kSelectedFrame(166, 202, 240);
const QColor kDottedLine(192, 192, 192);

// Drag data from another program cannot name our views: it would need this run's token.
const QByteArray& dragToken() {
  static const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
  return token;
}

QVector<double> equalShares(int count) {
  return QVector<double>(std::max(0, count), count > 0 ? 100.0 / count : 0.0);
}
}  // namespace

const char* const TAdvancedGridPanel::kViewMimeType = "application/x-quorvex-camera-view";

TAdvancedGridPanel::TAdvancedGridPanel(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAcceptDrops(true);
  setMouseTracking(true);  // split cursors follow the pointer without a button held
  m_colPercents = equalShares(1);
  m_rowPercents = equalShares(1);
}

TAdvancedGridPanel::~TAdvancedGridPanel() = default;

void TAdvancedGridPanel::setCameraCounter(std::function<int()> counter) {
  m_cameraCounter = std::move(counter);
}

void TAdvancedGridPanel::RealignGrid(int cols, int rows) {
  bool ok = false;
  try {
    ok = realign(cols, rows);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) reportError(qv::tr(QStringLiteral("Could not realign grid.")), true);
}

bool TAdvancedGridPanel::realign(int cols, int rows) {
  GridSize size{};
  if (cols == 0 && rows == 0) {
    int count = int(m_items.size());
    if (m_cameraCounter) count = std::max(count, m_cameraCounter());
    size = autoGridSize(count, columnCount(), rowCount());
  } else {
    if (cols < 1 || rows < 1) return false;
    size = {std::max(cols, columnCount()), std::max(rows, rowCount())};
  }
  if (size.columns > kMaxGridSide || size.rows > kMaxGridSide) return false;
  // Every column gets 100 / cols, extra ones included; as shares they all end up equal.
  m_colPercents = normalisedShares(QVector<double>(size.columns, 100.0 / size.columns));
  m_rowPercents = normalisedShares(QVector<double>(size.rows, 100.0 / size.rows));
  placeViews();
  update();
  emit layoutChanged();
  return true;
}

void TAdvancedGridPanel::addView(CameraView* view, int column, int row) {
  if (!view || indexOf(view) >= 0) return;
  QPoint cell(column, row);
  const QVector<QPoint> occupied = occupiedCells();
  const bool usable = column >= 0 && row >= 0 && column < columnCount() && row < rowCount() &&
                      !occupied.contains(cell);
  if (!usable) {
    cell = firstFreeCell(occupied, columnCount(), rowCount());
    if (cell.x() < 0) {
      const GridSize grown = autoGridSize(int(m_items.size()) + 1, columnCount(), rowCount());
      RealignGrid(grown.columns, grown.rows);
      cell = firstFreeCell(occupied, columnCount(), rowCount());
      if (cell.x() < 0) return;  // reported by RealignGrid: the grid cannot grow further
    }
  }
  view->setParent(this);
  view->installEventFilter(this);
  connect(view, &CameraView::pressed, this, &TAdvancedGridPanel::onViewPressed);
  connect(view, &CameraView::released, this, &TAdvancedGridPanel::onViewReleased);
  m_items.append(Item{view, QPoint(-1, -1)});
  setCell(m_items.last(), cell);
  placeViews();
  view->show();
  update();
}

void TAdvancedGridPanel::removeView(CameraView* view) {
  const int i = indexOf(view);
  if (i < 0) return;
  m_items.removeAt(i);
  if (m_selected == view) m_selected.clear();
  view->removeEventFilter(this);
  disconnect(view, nullptr, this, nullptr);
  view->hide();
  view->setParent(nullptr);
  view->camera().GridColumn = -1;
  view->camera().GridRow = -1;
  update();
}

QList<CameraView*> TAdvancedGridPanel::views() const {
  QList<CameraView*> out;
  for (const Item& item : m_items)
    if (item.view) out << item.view.data();
  return out;
}

QPoint TAdvancedGridPanel::cellOf(const CameraView* view) const {
  const int i = indexOf(view);
  return i < 0 ? QPoint(-1, -1) : m_items[i].cell;
}

CameraView* TAdvancedGridPanel::viewAt(int column, int row) const {
  for (const Item& item : m_items)
    if (item.view && item.cell == QPoint(column, row)) return item.view;
  return nullptr;
}

void TAdvancedGridPanel::clearViewsAndGrid() {
  for (CameraView* view : views()) removeView(view);
  m_items.clear();
  m_colPercents.clear();
  m_rowPercents.clear();
  m_split.release();
  update();
}

CameraGridLayout TAdvancedGridPanel::layout() const {
  CameraGridLayout l;
  l.columns = columnCount();
  l.rows = rowCount();
  l.columnSizes = m_colPercents;
  l.rowSizes = m_rowPercents;
  return l;
}

void TAdvancedGridPanel::applyLayout(const CameraGridLayout& stored) {
  // The layout comes from a file: counts are bounded, unusable sizes become equal shares.
  const int cols = std::clamp<int>(stored.columns, 1, kMaxGridSide);
  const int rows = std::clamp<int>(stored.rows, 1, kMaxGridSide);
  m_colPercents = stored.columnSizes.size() == cols ? normalisedShares(stored.columnSizes)
                                                    : equalShares(cols);
  m_rowPercents = stored.rowSizes.size() == rows ? normalisedShares(stored.rowSizes)
                                                 : equalShares(rows);
  m_split.release();
  // A view deleted elsewhere has no cell to keep or find.
  m_items.removeIf([](const Item& item) { return item.view.isNull(); });
  // Views whose cell no longer exists move to free cells (the grid grows if it must).
  QVector<QPoint> kept;
  QList<CameraView*> homeless;
  for (Item& item : m_items) {
    if (item.cell.x() >= 0 && item.cell.y() >= 0 && item.cell.x() < cols &&
        item.cell.y() < rows && !kept.contains(item.cell))
      kept << item.cell;
    else
      homeless << item.view;
  }
  for (CameraView* view : homeless) {
    const int i = indexOf(view);
    if (i < 0) continue;
    QPoint cell = firstFreeCell(kept, columnCount(), rowCount());
    if (cell.x() < 0) {
      const GridSize grown = autoGridSize(int(m_items.size()), columnCount(), rowCount());
      RealignGrid(grown.columns, grown.rows);
      cell = firstFreeCell(kept, columnCount(), rowCount());
      if (cell.x() < 0) break;
    }
    kept << cell;
    setCell(m_items[i], cell);
  }
  placeViews();
  update();
  emit layoutChanged();
}

QRect TAdvancedGridPanel::cellRect(int column, int row) const {
  if (column < 0 || row < 0 || column >= columnCount() || row >= rowCount()) return {};
  const QVector<int> widths = pixelSizes(m_colPercents, width());
  const QVector<int> heights = pixelSizes(m_rowPercents, height());
  int x = 0;
  for (int i = 0; i < column; ++i) x += widths[i];
  int y = 0;
  for (int j = 0; j < row; ++j) y += heights[j];
  return QRect(x, y, widths[column], heights[row]);
}

void TAdvancedGridPanel::setSelectedView(CameraView* view) {
  if (view && indexOf(view) < 0) view = nullptr;
  if (m_selected == view) return;
  m_selected = view;
  update();
}

bool TAdvancedGridPanel::applyLayoutChoice(int cols, int rows, int cameraCount, Prompt& prompt) {
  return applyLayoutChoice(cols, rows, cameraCount, prompt, {});
}

bool TAdvancedGridPanel::applyLayoutChoice(int cols, int rows, int cameraCount, Prompt& prompt,
                                           const QList<CameraView*>& inOrder) {
  if (cols < 1 || rows < 1 || cols > kMaxGridSide || rows > kMaxGridSide) return false;
  m_items.removeIf([](const Item& item) { return item.view.isNull(); });
  const qint64 cells = qint64(cols) * rows;
  if (cells < cameraCount || cells < m_items.size()) {
    prompt.warn(qv::tr(QStringLiteral("The number of cameras is higher than desired size of grid.")));
    return false;
  }
  QList<CameraView*> order;
  for (CameraView* view : inOrder)
    if (view && indexOf(view) >= 0 && !order.contains(view)) order << view;
  for (CameraView* view : views())
    if (!order.contains(view)) order << view;

  for (Item& item : m_items) item.cell = QPoint(-1, -1);
  m_colPercents.clear();
  m_rowPercents.clear();
  m_split.release();
  RealignGrid(cols, rows);

  QVector<QPoint> occupied;
  for (CameraView* view : order) {
    const QPoint cell = firstFreeCell(occupied, columnCount(), rowCount());
    occupied << cell;
    setCell(m_items[indexOf(view)], cell);
  }
  placeViews();
  update();
  return true;
}

void TAdvancedGridPanel::moveView(CameraView* view, QPoint cell) {
  const int dragged = indexOf(view);
  if (dragged < 0) return;
  if (cell.x() >= 0 && cell.y() >= 0 && cell.x() < columnCount() && cell.y() < rowCount()) {
    QVector<QPoint> cells;
    for (const Item& item : m_items) cells << item.cell;
    moveCellTwoSteps(cells, dragged, cell);
    for (qsizetype i = 0; i < cells.size(); ++i)
      if (m_items[i].cell != cells[i]) setCell(m_items[i], cells[i]);
    placeViews();
    update();
  }
  view->setLiveVisible(true);
  emit viewMoved(view);
}

QMimeData* TAdvancedGridPanel::createDragData(CameraView* view) {
  auto* data = new QMimeData;  // ownership passes to the QDrag (or the caller)
  data->setData(QString::fromLatin1(kViewMimeType),
                dragToken() + ' ' + QByteArray::number(quintptr(view)));
  return data;
}

CameraView* TAdvancedGridPanel::viewFromDragData(const QMimeData* data) const {
  if (!data) return nullptr;
  const QByteArray bytes = data->data(QString::fromLatin1(kViewMimeType));
  if (bytes.size() > 128) return nullptr;
  const QList<QByteArray> parts = bytes.split(' ');
  if (parts.size() != 2 || parts[0] != dragToken()) return nullptr;
  bool ok = false;
  const quintptr address = parts[1].toULongLong(&ok);
  if (!ok) return nullptr;
  // Compared as a number: only a view of this panel is ever dereferenced.
  for (const Item& item : m_items)
    if (item.view && quintptr(item.view.data()) == address) return item.view;
  return nullptr;
}

void TAdvancedGridPanel::setCell(Item& item, QPoint cell) {
  item.cell = cell;
  if (item.view) {
    item.view->camera().GridColumn = cell.x();
    item.view->camera().GridRow = cell.y();
  }
}

int TAdvancedGridPanel::indexOf(const CameraView* view) const {
  if (!view) return -1;
  for (int i = 0; i < m_items.size(); ++i)
    if (m_items[i].view == view) return i;
  return -1;
}

QVector<QPoint> TAdvancedGridPanel::occupiedCells() const {
  QVector<QPoint> cells;
  for (const Item& item : m_items)
    if (item.view) cells << item.cell;  // a view deleted elsewhere frees its cell
  return cells;
}

QVector<int> TAdvancedGridPanel::columnEdges() const { return leadingEdges(m_colPercents, width()); }

QVector<int> TAdvancedGridPanel::rowEdges() const { return leadingEdges(m_rowPercents, height()); }

QPoint TAdvancedGridPanel::cellAtPoint(QPoint pos) const {
  if (!rect().contains(pos)) return QPoint(-1, -1);
  const QVector<int> xs = columnEdges();
  const QVector<int> ys = rowEdges();
  int c = -1;
  int r = -1;
  for (int i = 0; i < xs.size(); ++i)
    if (pos.x() >= xs[i]) c = i;
  for (int j = 0; j < ys.size(); ++j)
    if (pos.y() >= ys[j]) r = j;
  if (c < 0 || r < 0 || cellRect(c, r).isEmpty() || !cellRect(c, r).contains(pos))
    return QPoint(-1, -1);
  return QPoint(c, r);
}

void TAdvancedGridPanel::placeViews() {
  // Items whose view was deleted elsewhere leave the grid.
  m_items.removeIf([](const Item& item) { return item.view.isNull(); });
  for (const Item& item : m_items) {
    const QRect cell = cellRect(item.cell.x(), item.cell.y());
    if (cell.isNull()) {
      item.view->hide();
      continue;
    }
    item.view->setGeometry(cell.adjusted(kViewMargin, kViewMargin, -kViewMargin, -kViewMargin));
    // A view hidden while its cell was gone (layout rebuilt, grid grown) comes back here.
    if (item.view->isHidden()) item.view->show();
  }
}

void TAdvancedGridPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const QPoint selected = cellOf(m_selected);
  QPen frame(Qt::black, kFrameWidth, Qt::SolidLine);
  QPen dotted(kDottedLine, 1, Qt::DotLine);
  p.setBrush(Qt::NoBrush);
  const QVector<int> xs = columnEdges();
  const QVector<int> ys = rowEdges();
  const QVector<int> widths = pixelSizes(m_colPercents, width());
  const QVector<int> heights = pixelSizes(m_rowPercents, height());
  for (int r = 0; r < rowCount(); ++r) {
    for (int c = 0; c < columnCount(); ++c) {
      const QRect cell(xs[c], ys[r], widths[c], heights[r]);
      const QRect outline =
          cell.adjusted(kFrameInset, kFrameInset, -kFrameInset, -kFrameInset);
      frame.setColor(QPoint(c, r) == selected ? kSelectedFrame : QColor(Qt::black));
      p.setPen(frame);
      p.drawRect(outline);
      p.setPen(dotted);
      p.drawRect(outline);
    }
  }
}

void TAdvancedGridPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeViews();
}

void TAdvancedGridPanel::mousePressEvent(QMouseEvent* event) {
  m_split.press(event->position().toPoint(), columnEdges(), rowEdges(), m_colPercents,
                m_rowPercents);
  event->accept();
}

void TAdvancedGridPanel::mouseMoveEvent(QMouseEvent* event) {
  if (m_mouseProcessing) return;
  m_mouseProcessing = true;
  const QPoint pos = event->position().toPoint();
  // While a line is held the pointer keeps its split shape, however fast it moves.
  GridSplitDrag::Cursor shape = GridSplitDrag::cursorAt(pos, columnEdges(), rowEdges());
  if (m_split.downColumn() >= 0) shape = GridSplitDrag::Cursor::ColumnSplit;
  else if (m_split.downRow() >= 0) shape = GridSplitDrag::Cursor::RowSplit;
  switch (shape) {
    case GridSplitDrag::Cursor::ColumnSplit: setCursor(Qt::SplitHCursor); break;
    case GridSplitDrag::Cursor::RowSplit: setCursor(Qt::SplitVCursor); break;
    case GridSplitDrag::Cursor::Arrow: setCursor(Qt::ArrowCursor); break;
  }
  if (m_split.active() && m_split.move(pos, size(), m_colPercents, m_rowPercents)) {
    placeViews();
    update();
  }
  m_mouseProcessing = false;
  event->accept();
}

void TAdvancedGridPanel::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasDragging = m_split.active();
  m_split.release();
  event->accept();
  // The detection mask is stretched over the video by the engine at every paint, so nothing
  // has to be redone here; the signal lets the main window follow the new sizes.
  if (wasDragging) emit layoutChanged();
  emit splitDragFinished();
}

void TAdvancedGridPanel::dragEnterEvent(QDragEnterEvent* event) {
  if (viewFromDragData(event->mimeData())) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TAdvancedGridPanel::dragMoveEvent(QDragMoveEvent* event) {
  if (viewFromDragData(event->mimeData())) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TAdvancedGridPanel::dropEvent(QDropEvent* event) {
  CameraView* dragged = viewFromDragData(event->mimeData());
  if (!dragged) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  QPoint cell = cellAtPoint(event->position().toPoint());
  if (cell.x() < 0) cell = QPoint(0, 0);
  moveView(dragged, cell);
}

bool TAdvancedGridPanel::eventFilter(QObject* watched, QEvent* event) {
  auto* target = qobject_cast<CameraView*>(watched);
  if (!target || indexOf(target) < 0) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(event);
      if (viewFromDragData(e->mimeData())) {
        e->setDropAction(Qt::MoveAction);
        e->accept();
      } else {
        e->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      CameraView* dragged = viewFromDragData(e->mimeData());
      if (!dragged) {
        e->ignore();
        return true;
      }
      e->setDropAction(Qt::MoveAction);
      e->accept();
      moveView(dragged, cellOf(target));
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void TAdvancedGridPanel::onViewPressed(CameraView* view, Qt::MouseButton button,
                                       QPoint globalPos) {
  if (indexOf(view) < 0) return;
  if (button == Qt::RightButton) {
    // The menu acts on the selected camera: a right press does not change the selection.
    emit viewContextMenuRequested(view, globalPos);
    return;
  }
  view->setLiveVisible(false);
  setSelectedView(view);
  emit viewDragStarted(view);
  QPointer<CameraView> guard(view);
  QPointer<QDrag> drag = new QDrag(view);  // owned by the view until the drag has ended
  drag->setMimeData(createDragData(view));
  drag->exec(Qt::MoveAction);
  if (drag) drag->deleteLater();
  if (guard) guard->setLiveVisible(true);
}

void TAdvancedGridPanel::onViewReleased(CameraView* view) {
  if (view) view->setLiveVisible(true);
}

}  // namespace qv
