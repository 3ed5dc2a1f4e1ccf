#include <gtest/gtest.h>

#include <QHash>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <deque>
#include <memory>

#include "GridTestSupport.h"
#include "core/Camera.h"
#include "ui/grid/CameraView.h"
#include "ui/grid/TAdvancedGridPanel.h"

using namespace qv;
using qvtest::GridPrompt;

namespace {

// A 400 x 300 panel with views over cameras that live as long as the fixture.
class GridPanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    panel.resize(400, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  }
  CameraView* newView() {
    cameras.emplace_back();
    return new CameraView(cameras.back());  // the panel becomes its parent
  }
  CameraView* addView(int col = -1, int row = -1) {
    CameraView* v = newView();
    panel.addView(v, col, row);
    return v;
  }
  void sendMouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), QPointF(panel.mapToGlobal(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &e);
  }
  // Enter, then drop, as a real drag does (the drop goes to the widget that took the enter).
  bool drop(QWidget* on, QPoint pos, QMimeData* created) {
    std::unique_ptr<QMimeData> owned(created);  // the events only borrow it
    QMimeData* data = owned.get();
    QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent e(QPointF(pos), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &e);
    return e.isAccepted();
  }

  std::deque<TCamera> cameras;
  GridPrompt prompt;
  TAdvancedGridPanel panel;
};

TEST_F(GridPanelTest, ViewsFillFreeCellsRowByRowAndTheGridGrowsWhenFull) {
  panel.RealignGrid(2, 2);
  CameraView* a = addView();
  CameraView* b = addView();
  CameraView* c = addView(1, 1);  // a free cell asked for
  CameraView* d = addView(0, 0);  // occupied: the first free one instead
  EXPECT_EQ(panel.cellOf(a), QPoint(0, 0));
  EXPECT_EQ(panel.cellOf(b), QPoint(1, 0));
  EXPECT_EQ(panel.cellOf(c), QPoint(1, 1));
  EXPECT_EQ(panel.cellOf(d), QPoint(0, 1));
  EXPECT_EQ(cameras[3].GridColumn, 0);
  EXPECT_EQ(cameras[3].GridRow, 1);
  // The view sits in its cell with the 10 px margin.
  EXPECT_EQ(c->geometry(), QRect(210, 160, 180, 130));

  CameraView* e = addView();  // fifth view in a full 2 x 2 grid: 3 x 2, equal shares
  EXPECT_EQ(panel.columnCount(), 3);
  EXPECT_EQ(panel.rowCount(), 2);
  EXPECT_EQ(panel.cellOf(e), QPoint(2, 0));
  for (double p : panel.columnPercents()) EXPECT_NEAR(p, 100.0 / 3, 1e-9);
  EXPECT_EQ(panel.views(), (QList<CameraView*>{a, b, c, d, e}));

  panel.removeView(b);
  EXPECT_EQ(panel.cellOf(b), QPoint(-1, -1));
  EXPECT_EQ(cameras[1].GridColumn, -1);
  EXPECT_EQ(panel.viewAt(1, 0), nullptr);
  delete b;
  CameraView* f = addView();
  EXPECT_EQ(panel.cellOf(f), QPoint(1, 0));
  delete f;  // deleted without removeView: its cell is free again
  EXPECT_EQ(panel.views().size(), 4);
  CameraView* g = addView();
  EXPECT_EQ(panel.cellOf(g), QPoint(1, 0));
}

TEST_F(GridPanelTest, AutomaticRealignKeepsALargerGridAndMakesItEqual) {
  panel.RealignGrid(4, 4);
  for (int i = 0; i < 3; ++i) addView();
  // Drag the first column line to make the sizes unequal.
  sendMouse(QEvent::MouseButtonPress, {100, 5});
  sendMouse(QEvent::MouseMove, {140, 5});
  sendMouse(QEvent::MouseButtonRelease, {140, 5});
  ASSERT_NEAR(panel.columnPercents()[0], 35, 1e-9);

  addView();
  panel.RealignGrid(0, 0);
  EXPECT_EQ(panel.columnCount(), 4);
  EXPECT_EQ(panel.rowCount(), 4);
  for (double p : panel.columnPercents()) EXPECT_NEAR(p, 25, 1e-9);
  for (double p : panel.rowPercents()) EXPECT_NEAR(p, 25, 1e-9);

  // The camera list may already count a camera whose view comes next.
  int cameraCount = 17;
  panel.setCameraCounter([&] { return cameraCount; });
  panel.RealignGrid(0, 0);
  EXPECT_EQ(panel.columnCount(), 5);
  EXPECT_EQ(panel.rowCount(), 4);
  EXPECT_TRUE(prompt.errors.isEmpty());
}

TEST_F(GridPanelTest, ImpossibleRealignIsReportedWithRestartOffer) {
  panel.RealignGrid(kMaxGridSide + 1, 1);
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_TRUE(prompt.errors[0].contains("Could not realign grid.")) << prompt.errors[0].toStdString();
  EXPECT_EQ(prompt.errors[0], restartOfferText("Could not realign grid."));
  EXPECT_EQ(panel.columnCount(), 1);  // unchanged
}

TEST_F(GridPanelTest, LayoutChoiceRefusedWhenTooSmallElseViewsGoBackInOrder) {
  for (int i = 0; i < 5; ++i) addView();
  const QList<CameraView*> all = panel.views();
  const CameraGridLayout before = panel.layout();
  EXPECT_FALSE(panel.applyLayoutChoice(2, 2, 5, prompt));
  EXPECT_EQ(prompt.warnings,
            QStringList{"The number of cameras is higher than desired size of grid."});
  EXPECT_EQ(panel.layout(), before);
  EXPECT_EQ(panel.cellOf(all[4]), QPoint(2, 0));

  panel.setSelectedView(all[2]);
  // Custom order: the last view first; views not named keep their order behind it.
  ASSERT_TRUE(panel.applyLayoutChoice(1, 6, 5, prompt, {all[4]}));
  EXPECT_EQ(panel.columnCount(), 1);
  EXPECT_EQ(panel.rowCount(), 6);
  EXPECT_EQ(panel.cellOf(all[4]), QPoint(0, 0));
  EXPECT_EQ(panel.cellOf(all[0]), QPoint(0, 1));
  EXPECT_EQ(panel.cellOf(all[3]), QPoint(0, 4));
  EXPECT_EQ(panel.selectedView(), all[2]);  // the selection survives

  ASSERT_TRUE(panel.applyLayoutChoice(3, 3, 5, prompt));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(panel.cellOf(all[i]), QPoint(i % 3, i / 3)) << i;
  EXPECT_EQ(cameras[4].GridColumn, 1);
  EXPECT_EQ(cameras[4].GridRow, 1);
}

// Every view must be on screen in its own cell: visible, inside the cell with its margin, and
// its picture painted there (each view shows a plain colour of its own).
class GridShownTest : public GridPanelTest {
protected:
  CameraView* addColouredView(QColor colour) {
    engines.emplace_back();
    QImage frame(16, 16, QImage::Format_RGB32);
    frame.fill(colour);
    engines.back().frame = frame;
    CameraView* v = newView();
    v->setEngine(&engines.back());
    panel.addView(v, -1, -1);
    colours[v] = colour;
    return v;
  }
  void expectShownInTheirCells(const char* when) {
    const QImage shot = panel.grab().toImage();
    for (CameraView* v : panel.views()) {
      const QPoint cell = panel.cellOf(v);
      const QRect r = panel.cellRect(cell.x(), cell.y());
      SCOPED_TRACE(std::string(when) + ", view in cell " + std::to_string(cell.x()) + "," +
                   std::to_string(cell.y()));
      ASSERT_FALSE(r.isEmpty());
      EXPECT_TRUE(v->isVisible());
      EXPECT_EQ(v->geometry(), r.adjusted(10, 10, -10, -10));
      EXPECT_EQ(QColor(shot.pixel(r.center())), colours[v]);
    }
  }
  std::deque<qvtest::PictureEngine> engines;
  QHash<CameraView*, QColor> colours;
};

TEST_F(GridShownTest, ChosenLayoutsKeepEveryViewShownInItsCell) {
  const QColor palette[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
  for (const QColor& c : palette) addColouredView(c);
  expectShownInTheirCells("added");
  // The menu's fixed sizes, a custom one and the toolbar's step all go through here.
  const struct {
    int cols, rows;
  } choices[] = {{3, 2}, {5, 1}, {1, 5}, {3, 3}, {8, 8}, {2, 3}};
  for (const auto& c : choices) {
    ASSERT_TRUE(panel.applyLayoutChoice(c.cols, c.rows, 5, prompt));
    expectShownInTheirCells(("layout " + std::to_string(c.cols) + " x " + std::to_string(c.rows)).c_str());
  }
  // A refused choice changes nothing on screen either.
  EXPECT_FALSE(panel.applyLayoutChoice(2, 2, 5, prompt));
  expectShownInTheirCells("refused");
}

TEST_F(GridShownTest, StoredLayoutThatMovesViewsShowsThemAndSkipsDeletedViews) {
  panel.RealignGrid(4, 1);
  CameraView* a = addColouredView(Qt::red);
  CameraView* b = addColouredView(Qt::green);
  CameraView* c = addColouredView(Qt::blue);
  CameraView* gone = addColouredView(Qt::yellow);
  ASSERT_EQ(panel.cellOf(gone), QPoint(3, 0));
  delete gone;  // deleted elsewhere, without removeView; its cell is outside the new grid

  // 1 x 1 holds only a: b and c need cells, the grid grows (2 x 2) and c's old cell (2, 0) is
  // gone on the way.
  CameraGridLayout stored = equalGrid(1, 1);
  panel.applyLayout(stored);
  EXPECT_EQ(panel.views(), (QList<CameraView*>{a, b, c}));
  EXPECT_EQ(panel.columnCount(), 2);
  EXPECT_EQ(panel.rowCount(), 2);
  EXPECT_EQ(panel.cellOf(a), QPoint(0, 0));
  EXPECT_EQ(panel.cellOf(b), QPoint(1, 0));
  EXPECT_EQ(panel.cellOf(c), QPoint(0, 1));
  expectShownInTheirCells("stored 1 x 1");
  EXPECT_TRUE(prompt.errors.isEmpty());
}

TEST_F(GridPanelTest, StoredLayoutIsBoundedAndNormalised) {
  CameraGridLayout stored;
  stored.columns = 2;
  stored.rows = 3;
  stored.columnSizes = {30, 10};
  stored.rowSizes = {1, 1};  // wrong count: equal rows
  panel.applyLayout(stored);
  EXPECT_EQ(panel.columnPercents(), (QVector<double>{75, 25}));
  ASSERT_EQ(panel.rowCount(), 3);
  for (double p : panel.rowPercents()) EXPECT_NEAR(p, 100.0 / 3, 1e-9);
  CameraView* v = addView(1, 2);
  EXPECT_EQ(panel.cellOf(v), QPoint(1, 2));
  EXPECT_EQ(panel.cellRect(1, 2), QRect(300, 200, 100, 100));

  // A hostile file: counts are clamped, and the view outside the smaller grid moves inside.
  stored.columns = 1000000;
  stored.rows = -4;
  stored.columnSizes = {};
  panel.applyLayout(stored);
  EXPECT_EQ(panel.columnCount(), kMaxGridSide);
  EXPECT_EQ(panel.rowCount(), 1);
  EXPECT_EQ(panel.cellOf(v), QPoint(0, 0));
  EXPECT_EQ(cameras[0].GridRow, 0);
  EXPECT_EQ(panel.layout().columnSizes.size(), kMaxGridSide);
}

TEST_F(GridPanelTest, SelectedCellHasASkyBlueFrameWithDottedSilverLine) {
  panel.RealignGrid(2, 2);
  CameraView* a = addView();
  CameraView* b = addView();
  auto frameColour = [&](QPoint cell, int inset) {
    const QImage shot = panel.grab().toImage();
    const QRect r = panel.cellRect(cell.x(), cell.y());
    return QColor(shot.pixel(r.left() + inset, r.center().y()));
  };
  EXPECT_EQ(frameColour({0, 0}, 4), QColor(Qt::black));
  EXPECT_EQ(frameColour({1, 0}, 4), QColor(Qt::black));

  panel.setSelectedView(b);
  EXPECT_EQ(panel.selectedView(), b);
  EXPECT_EQ(frameColour({1, 0}, 3), QColor(166, 202, 240));
  EXPECT_EQ(frameColour({1, 0}, 7), QColor(166, 202, 240));
  EXPECT_EQ(frameColour({0, 0}, 4), QColor(Qt::black));
  // The gap beyond the frame stays black.
  EXPECT_EQ(frameColour({1, 0}, 1), QColor(Qt::black));

  // The dotted silver line runs over the frame at 5 px inside the cell.
  const QImage shot = panel.grab().toImage();
  const QRect r = panel.cellRect(1, 0);
  int silver = 0;
  int blue = 0;
  for (int y = r.top() + 20; y < r.bottom() - 20; ++y) {
    const QColor c(shot.pixel(r.left() + 5, y));
    silver += c == QColor(192, 192, 192);
    blue += c == QColor(166, 202, 240);
  }
  EXPECT_GT(silver, 10);
  EXPECT_GT(blue, 10);

  panel.setSelectedView(nullptr);
  EXPECT_EQ(frameColour({1, 0}, 4), QColor(Qt::black));
  panel.setSelectedView(a);
  panel.removeView(a);  // removing the selected view clears the selection
  EXPECT_EQ(panel.selectedView(), nullptr);
  delete a;
}

TEST_F(GridPanelTest, SplitDragInTheGapResizesColumnsAndMovesViews) {
  panel.RealignGrid(2, 2);
  CameraView* a = addView();
  CameraView* b = addView();
  QSignalSpy finished(&panel, &TAdvancedGridPanel::splitDragFinished);

  sendMouse(QEvent::MouseButtonPress, {202, 40});
  EXPECT_EQ(panel.splitDrag().downColumn(), 1);
  sendMouse(QEvent::MouseMove, {242, 40});  // +10 % of 400 px
  EXPECT_EQ(panel.cursor().shape(), Qt::SplitHCursor);
  EXPECT_NEAR(panel.columnPercents()[0], 60, 1e-9);
  EXPECT_NEAR(panel.columnPercents()[1], 40, 1e-9);
  EXPECT_EQ(a->geometry().width(), 220);
  EXPECT_EQ(b->geometry().left(), 250);
  sendMouse(QEvent::MouseMove, {398, 40});  // the right column would be 1 %: ignored
  EXPECT_NEAR(panel.columnPercents()[1], 40, 1e-9);
  sendMouse(QEvent::MouseButtonRelease, {398, 40});
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(panel.splitDrag().downColumn(), -1);

  // Row line; a move after the release does nothing.
  sendMouse(QEvent::MouseMove, {398, 40});
  EXPECT_NEAR(panel.columnPercents()[1], 40, 1e-9);
  sendMouse(QEvent::MouseButtonPress, {100, 152});
  EXPECT_EQ(panel.splitDrag().downRow(), 1);
  sendMouse(QEvent::MouseMove, {100, 122});
  EXPECT_EQ(panel.cursor().shape(), Qt::SplitVCursor);  // kept while the line is held
  EXPECT_NEAR(panel.rowPercents()[0], 40, 1e-9);
  EXPECT_NEAR(panel.rowPercents()[1], 60, 1e-9);
  sendMouse(QEvent::MouseButtonRelease, {100, 122});
  EXPECT_EQ(finished.count(), 2);
  sendMouse(QEvent::MouseMove, {100, 60});  // hovering away from every line
  EXPECT_EQ(panel.cursor().shape(), Qt::ArrowCursor);
  sendMouse(QEvent::MouseMove, {100, 121});  // hovering over the moved row line
  EXPECT_EQ(panel.cursor().shape(), Qt::SplitVCursor);
}

TEST_F(GridPanelTest, DroppingAViewOnAnotherMovesItInTwoSteps) {
  panel.RealignGrid(2, 2);
  CameraView* a = addView(0, 0);
  CameraView* c = addView(1, 0);
  CameraView* b = addView(1, 1);
  QSignalSpy moved(&panel, &TAdvancedGridPanel::viewMoved);
  a->setLiveVisible(false);  // as during the drag

  EXPECT_TRUE(drop(b, {5, 5}, TAdvancedGridPanel::createDragData(a)));
  EXPECT_EQ(panel.cellOf(a), QPoint(1, 1));
  EXPECT_EQ(panel.cellOf(b), QPoint(1, 0));
  EXPECT_EQ(panel.cellOf(c), QPoint(0, 0));
  EXPECT_EQ(cameras[0].GridColumn, 1);
  EXPECT_EQ(cameras[0].GridRow, 1);
  EXPECT_TRUE(a->liveVisible());
  ASSERT_EQ(moved.count(), 1);
  EXPECT_EQ(moved[0][0].value<CameraView*>(), a);
  EXPECT_EQ(a->geometry(), QRect(210, 160, 180, 130));

  // Dropped on the panel's empty cell (0, 1).
  EXPECT_TRUE(drop(&panel, {20, 200}, TAdvancedGridPanel::createDragData(c)));
  EXPECT_EQ(panel.cellOf(c), QPoint(0, 1));
  EXPECT_EQ(panel.views().size(), 3);
}

TEST_F(GridPanelTest, ForeignDragDataIsRefused) {
  CameraView* a = addView();
  panel.RealignGrid(2, 1);
  CameraView* b = addView();
  TAdvancedGridPanel other;
  std::deque<TCamera> strangers(1);
  auto* stranger = new CameraView(strangers[0]);
  other.addView(stranger, -1, -1);

  // A view of another panel, a forged token, plain text.
  auto forged = new QMimeData;
  forged->setData(TAdvancedGridPanel::kViewMimeType,
                  "00000000-0000-0000-0000-000000000000 " + QByteArray::number(quintptr(a)));
  auto text = new QMimeData;
  text->setText("hello");
  QMimeData* datas[] = {TAdvancedGridPanel::createDragData(stranger), forged, text};
  for (QMimeData* data : datas) {
    EXPECT_EQ(panel.viewFromDragData(data), nullptr);
    auto copy = [data] {
      auto* c = new QMimeData;
      for (const QString& f : data->formats()) c->setData(f, data->data(f));
      return c;
    };
    EXPECT_FALSE(drop(b, {5, 5}, copy()));
    EXPECT_FALSE(drop(&panel, {5, 5}, copy()));
    delete data;
  }
  EXPECT_EQ(panel.cellOf(a), QPoint(0, 0));
  EXPECT_EQ(panel.cellOf(b), QPoint(1, 0));
  QMimeData* own = TAdvancedGridPanel::createDragData(a);
  EXPECT_EQ(panel.viewFromDragData(own), a);
  delete own;
}

TEST_F(GridPanelTest, PressesSelectAndDragOrAskForTheMenu) {
  panel.RealignGrid(2, 1);
  CameraView* a = addView();
  CameraView* b = addView();
  panel.setSelectedView(a);
  QSignalSpy menu(&panel, &TAdvancedGridPanel::viewContextMenuRequested);
  QSignalSpy started(&panel, &TAdvancedGridPanel::viewDragStarted);

  QTest::mousePress(b, Qt::RightButton, {}, QPoint(10, 10));
  ASSERT_EQ(menu.count(), 1);
  EXPECT_EQ(menu[0][0].value<CameraView*>(), b);
  EXPECT_EQ(panel.selectedView(), a);  // the menu acts on the selected camera
  EXPECT_EQ(started.count(), 0);
  QTest::mouseRelease(b, Qt::RightButton, {}, QPoint(10, 10));

  // A left press starts the drag at once; with no drop target the drag ends by itself and
  // the live picture comes back.
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(started.count(), 1);
  EXPECT_EQ(started[0][0].value<CameraView*>(), b);
  EXPECT_EQ(panel.selectedView(), b);
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(b->liveVisible());
}

}  // namespace
