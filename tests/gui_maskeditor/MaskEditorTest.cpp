// The mask editor: stroke geometry in mask cells, the texts the camera stores, and what the user
// sees of the mask, the rubber band and "Clear All" on the preview.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <vector>

#include "FakePreviewEngine.h"
#include "motion/MaskText.h"
#include "ui/maskeditor/MaskEditor.h"
#include "ui/preview/PreviewView.h"

using qv::MaskEditor;
using qvtest::FakePreviewEngine;
using Tool = MaskEditor::Tool;
using Mode = MaskEditor::Mode;
using Kind = MaskEditor::Kind;

namespace {

// Ignores the alpha byte, so a pixel counts as masked only when some colour channel is non-zero;
// the opaque black 0xFF000000 that subtraction writes counts as unmasked.
bool masked(const QImage& bitmap, int x, int y) { return (bitmap.pixel(x, y) & 0x00FFFFFF) != 0; }

// Counts masked cells over the whole bitmap; a full 320x240 mask gives 76800.
int maskedCount(const QImage& bitmap) {
  int n = 0;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x) n += masked(bitmap, x, y);
  return n;
}

// The bitmap a rectangle of cells [x0, x1) x [y0, y1) gives, built pixel by pixel.
QImage rectangleBitmap(std::vector<QRect> add, std::vector<QRect> subtract = {}) {
  // Starts from the editor's fresh, empty mask bitmap. QRect's right() and bottom() are inclusive,
  // so QRect(50, 25, 50, 25) fills columns 50 to 99 and rows 25 to 49.
  QImage b = qv::newMaskBitmap();
  for (const QRect& r : add)
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) b.setPixel(x, y, qv::DetectionMaskColour);
  // Subtracted rectangles are applied after all added ones and write opaque black, so an overlap
  // ends up unmasked.
  for (const QRect& r : subtract)
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) b.setPixel(x, y, 0xFF000000);
  return b;
}

// Every masked cell lies in the ellipse of half extents (hw, hh) round (cx, cy) (with a cell of
// slack for rasterisation), and the inner part of it is masked wherever it is on the bitmap.
void expectEllipse(const QImage& bitmap, QPoint centre, QSize half) {
  // outside counts masked cells beyond the ellipse plus slack, and holes counts unmasked cells
  // well inside it. Cells off the bitmap are never visited, so for a centre on an edge only the
  // clipped part is checked.
  int outside = 0, holes = 0;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x) {
      // Distances run from each cell's centre (x + 0.5) and are scaled by the half extents, so d
      // is 1 on the ellipse's rim.
      const double dx = (x + 0.5 - centre.x()) / half.width();
      const double dy = (y + 0.5 - centre.y()) / half.height();
      const double d = std::sqrt(dx * dx + dy * dy);
      // The slack is one cell in the smaller half extent: 1/14, about 0.071, for the brush's
      // 19x14, and 0.25 for the pencil's 5x4.
      const double slack = 1.0 / std::min(half.width(), half.height());
      if (masked(bitmap, x, y) && d > 1.0 + slack) ++outside;
      if (!masked(bitmap, x, y) && d < 1.0 - slack) ++holes;
    }
  EXPECT_EQ(outside, 0) << "cells painted outside the ellipse";
  EXPECT_EQ(holes, 0) << "cells inside the ellipse left unpainted";
}

// A mask editor over a fake engine that is already previewing a blue picture of the given size.
// The view maps stroke points to mask cells through that picture size, so the engine starts before
// the view is attached.
struct Editor {
  explicit Editor(Kind kind, QSize picture = {640, 480})
      : engine(QStringLiteral("e"), nullptr), editor(kind) {
    engine.picture = QImage(picture, QImage::Format_RGB32);
    engine.picture.fill(Qt::blue);
    engine.StartPreview();
    editor.view()->setEngine(&engine);
  }
  FakePreviewEngine engine;
  MaskEditor editor;
};

struct Stroke {
  Tool tool;
  Mode mode;
  std::vector<QPoint> points;  // press at the first, moves through the middle, release at the last
};

// Replays a stroke through the editor's own entry points. Tool and mode are set first, then comes
// a press at the first point, a move for each point strictly between, and a release at the last;
// with only two points there is no move at all.
void run(MaskEditor& editor, const Stroke& s) {
  editor.setTool(s.tool);
  editor.setMode(s.mode);
  editor.strokePress(s.points.front());
  for (size_t i = 1; i + 1 < s.points.size(); ++i) editor.strokeMove(s.points[i]);
  editor.strokeRelease(s.points.back());
}

// --- rectangles: exact cells -------------------------------------------------------------------

struct RectangleCase {
  const char* name;
  QSize picture;
  std::vector<Stroke> strokes;
  QImage expected;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const RectangleCase& c, std::ostream* os) { *os << c.name; }

class RectangleStrokes : public ::testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleStrokes, FillTheMappedCellsWithRightAndBottomEdgesExcluded) {
  const RectangleCase& c = GetParam();
  // Each table row runs once per mask kind: the expected cells are the same and only the text
  // encoding differs.
  for (Kind kind : {Kind::Detection, Kind::Privacy}) {
    SCOPED_TRACE(kind == Kind::Detection ? "detection" : "privacy");
    Editor e(kind, c.picture);
    for (const Stroke& s : c.strokes) run(e.editor, s);
    const QImage bitmap = e.editor.maskBitmap();
    // The mask is 320x240 cells whatever the picture size.
    ASSERT_EQ(bitmap.size(), QSize(320, 240));
    if (kind == Kind::Detection) {
      // The expected text comes from the library's own encoder applied to the expected bitmap, so
      // this compares cells, not the encoding itself.
      EXPECT_EQ(e.editor.maskText(7), qv::detectionBitmapToText(7, c.expected));
    } else {
      EXPECT_EQ(e.editor.maskText(7), qv::privacyBitmapToText(c.expected));
    }
    // 77039 matches 240 rows of 320 characters joined by 239 single spaces, for both kinds.
    EXPECT_EQ(e.editor.maskText(7).size(), 77039);
  }
}

// A press at a, then one move and the release, both at b.
const Stroke addRect(QPoint a, QPoint b) { return {Tool::Rectangle, Mode::Add, {a, b, b}}; }
const Stroke subRect(QPoint a, QPoint b) { return {Tool::Rectangle, Mode::Subtract, {a, b, b}}; }

// Worked rows: dragged_up_left maps (200, 100) and (100, 50) to cells (100, 50) and (50, 25), so
// the corners get ordered and columns 50 to 99 by rows 25 to 49 fill. bottom_right_corner takes
// 639 / 2 = 319.5 up to 320, the excluded right edge. In wide_picture_to_edges, 5 / 4 = 1.25 gives
// column 1 and 719 / 3 = 239.7 gives row 240. small_picture_inside doubles (10, 20)-(80, 100) to
// cells 20-160 by 40-200.
INSTANTIATE_TEST_SUITE_P(
    Table, RectangleStrokes,
    ::testing::Values(
        // 640x480: a picture pixel is half a cell; (639, 479) rounds to the edge (320, 240).
        RectangleCase{"whole_picture",
                      {640, 480},
                      {addRect({0, 0}, {639, 479})},
                      rectangleBitmap({QRect(0, 0, 320, 240)})},
        RectangleCase{"dragged_up_left",
                      {640, 480},
                      {addRect({200, 100}, {100, 50})},
                      rectangleBitmap({QRect(50, 25, 50, 25)})},
        RectangleCase{"bottom_right_corner",
                      {640, 480},
                      {addRect({600, 440}, {639, 479})},
                      rectangleBitmap({QRect(300, 220, 20, 20)})},
        RectangleCase{"top_left_corner",
                      {640, 480},
                      {addRect({0, 0}, {22, 10})},
                      rectangleBitmap({QRect(0, 0, 11, 5)})},
        RectangleCase{"a_click_paints_nothing",
                      {640, 480},
                      {addRect({10, 10}, {10, 10})},
                      rectangleBitmap({})},
        RectangleCase{"add_then_subtract",
                      {640, 480},
                      {addRect({0, 0}, {200, 200}), subRect({100, 100}, {300, 300})},
                      rectangleBitmap({QRect(0, 0, 100, 100)}, {QRect(50, 50, 100, 100)})},
        // 1280x720: x / 4, y / 3, rounded to the nearest cell.
        RectangleCase{"wide_picture_to_edges",
                      {1280, 720},
                      {addRect({5, 1}, {1279, 719})},
                      rectangleBitmap({QRect(1, 0, 319, 240)})},
        // A picture smaller than the mask: every picture pixel covers two cells; a drag to
        // the last column or row still reaches the mask's edge.
        RectangleCase{"small_picture",
                      {160, 120},
                      {addRect({159, 0}, {80, 119})},
                      rectangleBitmap({QRect(160, 0, 160, 240)})},
        RectangleCase{"small_picture_inside",
                      {160, 120},
                      {addRect({10, 20}, {80, 100})},
                      rectangleBitmap({QRect(20, 40, 140, 160)})},
        RectangleCase{"picture_of_mask_size",
                      {320, 240},
                      {addRect({319, 239}, {0, 0})},
                      rectangleBitmap({QRect(0, 0, 320, 240)})}),
    [](const auto& info) { return std::string(info.param.name); });

// --- pencil and brush: ellipses clipped at the edges ------------------------------------------

struct EllipseCase {
  const char* name;
  Tool tool;
  QPoint picturePos;  // in a 640x480 picture
  QPoint cell;
  QSize half;
};

void PrintTo(const EllipseCase& c, std::ostream* os) { *os << c.name; }

class EllipseStrokes : public ::testing::TestWithParam<EllipseCase> {};

TEST_P(EllipseStrokes, PaintOnlyThePartOfTheEllipseOnTheBitmap) {
  const EllipseCase& c = GetParam();
  Editor e(Kind::Detection);
  // A single stamp: the press, one move and the release all fall on the same picture point.
  run(e.editor, {c.tool, Mode::Add, {c.picturePos, c.picturePos, c.picturePos}});
  const QImage bitmap = e.editor.maskBitmap();
  ASSERT_EQ(bitmap.size(), QSize(320, 240));
  // This guards against an empty bitmap, which would pass expectEllipse because that check only
  // counts misplaced cells.
  EXPECT_GT(maskedCount(bitmap), 0);
  expectEllipse(bitmap, c.cell, c.half);
}

// In a 640x480 picture each pixel is half a cell, so (639, 479) lands on (320, 240), just past the
// last cell, and only the upper-left quarter of that brush falls on the bitmap. The pencil's half
// extents are 5x4 cells and the brush's are 19x14.
INSTANTIATE_TEST_SUITE_P(
    Table, EllipseStrokes,
    ::testing::Values(
        EllipseCase{"pencil_middle", Tool::Pencil, {320, 240}, {160, 120}, {5, 4}},
        EllipseCase{"pencil_top_left", Tool::Pencil, {0, 0}, {0, 0}, {5, 4}},
        EllipseCase{"brush_middle", Tool::Brush, {320, 240}, {160, 120}, {19, 14}},
        EllipseCase{"brush_top_left", Tool::Brush, {0, 0}, {0, 0}, {19, 14}},
        EllipseCase{"brush_bottom_right", Tool::Brush, {639, 479}, {320, 240}, {19, 14}},
        EllipseCase{"brush_right_edge", Tool::Brush, {639, 200}, {320, 100}, {19, 14}},
        EllipseCase{"brush_bottom_edge", Tool::Brush, {12, 479}, {6, 240}, {19, 14}}),
    [](const auto& info) { return std::string(info.param.name); });

// A move before any press is ignored. A press followed straight by a release, with no move
// between, paints nothing even for pencil and brush, unlike the three-point stamps of the ellipse
// table.
TEST(MaskEditorStrokes, PressAloneAndMovesWithoutPressPaintNothing) {
  Editor e(Kind::Detection);
  for (Tool tool : {Tool::Pencil, Tool::Brush, Tool::Rectangle}) {
    e.editor.setTool(tool);
    e.editor.strokeMove({100, 100});  // no stroke on
    e.editor.strokePress({100, 100});
    e.editor.strokeRelease({100, 100});
  }
  EXPECT_EQ(maskedCount(e.editor.maskBitmap()), 0);
}

TEST(MaskEditorStrokes, BrushSubtractsAndColoursFollowTheKind) {
  struct Case {
    Kind kind;
    QRgb colour;
  };
  // Detection paints white and privacy paints 0xFF111111, the QColor(17, 17, 17) that the view
  // tests look for.
  for (const Case& c : {Case{Kind::Detection, 0xFFFFFFFF}, Case{Kind::Privacy, 0xFF111111}}) {
    Editor e(c.kind);
    run(e.editor, {Tool::Rectangle, Mode::Add, {{0, 0}, {639, 479}, {639, 479}}});
    EXPECT_EQ(e.editor.maskBitmap().pixel(160, 120), c.colour);
    // The subtracting brush stamp is centred on cell (160, 120).
    run(e.editor, {Tool::Brush, Mode::Subtract, {{320, 240}, {320, 240}, {320, 240}}});
    const QImage b = e.editor.maskBitmap();
    EXPECT_EQ(b.pixel(160, 120) & 0x00FFFFFF, 0u);
    EXPECT_EQ(b.pixel(130, 120), c.colour);  // beyond the brush's 19 cells
    EXPECT_LT(maskedCount(b), 320 * 240);
  }
}

TEST(MaskEditorStrokes, PencilDragPaintsAlongThePath) {
  Editor e(Kind::Privacy);
  // The press is at x = 0. The moves step every 4 picture pixels, which is every 2 cells, along y
  // = 100, cell row 50, and the path ends at 636.
  std::vector<QPoint> path{{0, 100}};
  for (int x = 0; x < 640; x += 4) path.push_back({x, 100});
  path.push_back({636, 100});
  run(e.editor, {Tool::Pencil, Mode::Add, path});
  const QImage b = e.editor.maskBitmap();
  // Around cell 318, the pencil's half width of 5 still reaches column 319, so the whole row is
  // covered.
  for (int x = 0; x < 320; ++x) EXPECT_TRUE(masked(b, x, 50)) << x;
  // Rows 44 and 56 lie 6 cells from row 50, beyond the pencil's half height of 4.
  EXPECT_FALSE(masked(b, 100, 56));
  EXPECT_FALSE(masked(b, 100, 44));
}

// --- texts ----------------------------------------------------------------------------------

TEST(MaskEditorText, LoadingATextReplacesTheWholeMask) {
  Editor e(Kind::Detection);
  run(e.editor, addRect({0, 0}, {639, 479}));
  QSignalSpy changed(&e.editor, &MaskEditor::maskChanged);
  // A short text: only the pixels it reaches come from it, the rest of a fresh mask is empty.
  e.editor.setMaskText(QStringLiteral("07 0"));
  // A single maskChanged per load, even though the text replaces a full mask.
  EXPECT_EQ(changed.size(), 1);
  const QImage b = e.editor.maskBitmap();
  EXPECT_TRUE(masked(b, 0, 0));
  EXPECT_FALSE(masked(b, 1, 0));
  EXPECT_TRUE(masked(b, 0, 1));
  EXPECT_EQ(maskedCount(b), 2);

  // Sensitivity 7 with the top-left cell masked.
  const QString text = e.editor.maskText(7);
  // Cells the text did not reach are written back with the sensitivity passed in, 7.
  EXPECT_TRUE(text.startsWith(QStringLiteral("0") + QString(319, u'7') + u' ' + u'0'));

  // Round trip of a stored text, and an empty text is an empty mask.
  Editor other(Kind::Detection);
  other.editor.setMaskText(text);
  // Loading the text and writing it again with the same sensitivity gives back the same string.
  EXPECT_EQ(other.editor.maskText(7), text);
  other.editor.setMaskText(QString());
  EXPECT_EQ(maskedCount(other.editor.maskBitmap()), 0);

  Editor privacy(Kind::Privacy);
  // In a privacy text '0' is a masked cell and '1' an unmasked one, so row 1 of "0 10" masks only
  // cell (1, 1). The sensitivity 3 passed below does not show up in the output.
  privacy.editor.setMaskText(QStringLiteral("0 10"));
  EXPECT_EQ(privacy.editor.maskBitmap().pixel(0, 0), 0xFF111111u);
  EXPECT_TRUE(privacy.editor.maskText(3).startsWith(QStringLiteral("0") + QString(319, u'1') +
                                                    u' ' + u'1' + u'0' + u'1'));
}

// --- what the user sees ------------------------------------------------------------------------

void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  // Sends the event synchronously to the widget, with both its local and its global position set.
  QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// A left-button drag with one move at the midpoint before the end, so the press, moves and release
// reach the view's mouse handlers in that order.
void drag(QWidget* w, QPoint from, QPoint to) {
  sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  sendMouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  sendMouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  sendMouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

TEST(MaskEditorView, MouseStrokesOnALetterboxedPreviewShowTheMask) {
  struct Case {
    Kind kind;
    QColor tint;  // over the blue picture
  };
  for (const Case& c :
       {Case{Kind::Detection, QColor(70, 70, 255)}, Case{Kind::Privacy, QColor(17, 17, 17)}}) {
    SCOPED_TRACE(c.kind == Kind::Detection ? "detection" : "privacy");
    Editor e(c.kind);
    e.editor.resize(900, 400);
    e.editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e.editor));
    qv::PreviewView* view = e.editor.view();
    // pictureRect is where the 4:3 picture sits in the view; a 900x400 editor leaves black bars on
    // both sides of it.
    const QRect area = view->pictureRect();
    ASSERT_FALSE(area.isEmpty());
    ASSERT_GT(area.left(), 20) << "the preview is expected to have side bars";

    // From the left bar at the top to the middle of the picture's bottom edge: the clamped
    // start is the left edge; the left half of the mask gets masked.
    drag(view, {5, area.top()}, {area.center().x(), view->height() - 1});
    const QImage b = e.editor.maskBitmap();
    EXPECT_TRUE(masked(b, 0, 0));
    EXPECT_TRUE(masked(b, 0, 239));
    // The drag ends at the picture's horizontal centre, cell 160, and at the view's bottom, which
    // reaches row 239. So cell 150 of the bottom row is masked and cell 170 is not.
    EXPECT_TRUE(masked(b, 150, 239));
    EXPECT_FALSE(masked(b, 170, 10));

    const QImage shot = view->grab().toImage();
    // Sampling a quarter in from either side hits the masked half and the unmasked half.
    const QColor inMask = shot.pixelColor(area.left() + area.width() / 4, area.center().y());
    const QColor outside = shot.pixelColor(area.right() - area.width() / 4, area.center().y());
    EXPECT_NEAR(inMask.red(), c.tint.red(), 2);
    EXPECT_NEAR(inMask.green(), c.tint.green(), 2);
    EXPECT_NEAR(inMask.blue(), c.tint.blue(), 2);
    EXPECT_EQ(outside, QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(5, area.center().y()), QColor(Qt::black));  // the bar
  }
}

TEST(MaskEditorView, ShowMaskAreaHidesOnlyTheDetectionOverlay) {
  for (Kind kind : {Kind::Detection, Kind::Privacy}) {
    Editor e(kind);
    e.editor.resize(640, 560);
    e.editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e.editor));
    run(e.editor, addRect({0, 0}, {639, 479}));
    e.editor.setShowMaskArea(false);
    qv::PreviewView* view = e.editor.view();
    // With the area hidden, a detection mask leaves the blue picture visible, while privacy cells
    // stay painted.
    const QColor centre = view->grab().toImage().pixelColor(view->pictureRect().center());
    if (kind == Kind::Detection)
      EXPECT_EQ(centre, QColor(Qt::blue));
    else
      EXPECT_EQ(centre, QColor(17, 17, 17));
    e.editor.setShowMaskArea(true);
    // With the area shown again, both kinds paint over the picture's centre.
    EXPECT_NE(view->grab().toImage().pixelColor(view->pictureRect().center()), QColor(Qt::blue));
    // The mask itself is kept either way.
    EXPECT_EQ(maskedCount(e.editor.maskBitmap()), 320 * 240);
  }
}

TEST(MaskEditorView, RubberBandFollowsTheRectangleDragInTheModesColour) {
  struct Case {
    Mode mode;
    QColor colour;
  };
  for (const Case& c :
       {Case{Mode::Add, QColor(Qt::green)}, Case{Mode::Subtract, QColor(Qt::red)}}) {
    Editor e(Kind::Detection);
    e.editor.resize(640, 560);
    e.editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e.editor));
    qv::PreviewView* view = e.editor.view();
    e.editor.setMode(c.mode);
    e.editor.strokePress({100, 100});
    // A press alone shows no rubber band; the first move brings it up.
    EXPECT_FALSE(view->rubberBandVisible());
    e.editor.strokeMove({300, 200});
    ASSERT_TRUE(view->rubberBandVisible());
    EXPECT_EQ(view->rubberBand(), QRect(100, 100, 215, 115));
    const QRect onScreen = view->toWidget(view->rubberBand());
    const QImage shot = view->grab().toImage();
    // One pixel inside the band's left edge lands on its outline.
    EXPECT_EQ(shot.pixelColor(onScreen.left() + 1, onScreen.center().y()), c.colour);
    EXPECT_EQ(shot.pixelColor(onScreen.center()), QColor(Qt::blue));  // no fill
    // Nothing is drawn into the mask until the release.
    EXPECT_EQ(maskedCount(e.editor.maskBitmap()), 0);
    e.editor.strokeRelease({300, 200});
    // On release the band is hidden, and its colour no longer shows at that pixel.
    EXPECT_FALSE(view->rubberBandVisible());
    EXPECT_NE(view->grab().toImage().pixelColor(onScreen.left() + 1, onScreen.center().y()),
              c.colour);
  }
}

// --- controls ---------------------------------------------------------------------------------

TEST(MaskEditorControls, ClearAllAsksAndClearsOnlyOnYes) {
  Editor e(Kind::Detection);
  QStringList asked;
  bool answer = false;
  // The confirm hook stands in for the question dialog: it records each question and returns the
  // current answer, which it reads by reference.
  e.editor.setConfirm([&](const QString& q) {
    asked << q;
    return answer;
  });
  run(e.editor, addRect({0, 0}, {639, 479}));
  // With the answer false, the mask stays full.
  e.editor.clearButton()->click();
  ASSERT_EQ(asked, QStringList{QStringLiteral("Clear the mask completely?")});
  EXPECT_EQ(maskedCount(e.editor.maskBitmap()), 320 * 240);

  answer = true;
  // The spy starts after the refused clear, so it counts only the accepted one.
  QSignalSpy changed(&e.editor, &MaskEditor::maskChanged);
  e.editor.clearButton()->click();
  EXPECT_EQ(asked.size(), 2);
  EXPECT_EQ(maskedCount(e.editor.maskBitmap()), 0);
  EXPECT_EQ(changed.size(), 1);
  // A cleared mask writes the same text as a fresh bitmap at that sensitivity.
  EXPECT_EQ(e.editor.maskText(5), qv::detectionBitmapToText(5, qv::newMaskBitmap()));
}

TEST(MaskEditorControls, ToolButtonsAreExclusiveAndDefaultsComeBack) {
  Editor e(Kind::Privacy);
  EXPECT_EQ(e.editor.toolButton(Tool::Rectangle)->toolTip(), QStringLiteral("Rectangle"));
  EXPECT_EQ(e.editor.toolButton(Tool::Pencil)->toolTip(), QStringLiteral("Pencil"));
  EXPECT_EQ(e.editor.toolButton(Tool::Brush)->toolTip(), QStringLiteral("Brush"));
  EXPECT_EQ(e.editor.modeButton(Mode::Add)->toolTip(), QStringLiteral("Add mask"));
  EXPECT_EQ(e.editor.modeButton(Mode::Subtract)->toolTip(), QStringLiteral("Subtract mask"));
  EXPECT_TRUE(e.editor.toolButton(Tool::Rectangle)->isChecked());
  EXPECT_TRUE(e.editor.modeButton(Mode::Add)->isChecked());

  // Clicking Brush and Subtract unchecks Rectangle and Add, so each group keeps a single checked
  // button.
  e.editor.toolButton(Tool::Brush)->click();
  e.editor.modeButton(Mode::Subtract)->click();
  EXPECT_EQ(e.editor.tool(), Tool::Brush);
  EXPECT_EQ(e.editor.mode(), Mode::Subtract);
  EXPECT_FALSE(e.editor.toolButton(Tool::Rectangle)->isChecked());
  EXPECT_FALSE(e.editor.modeButton(Mode::Add)->isChecked());

  // This resets both the editor state and the checked buttons to Rectangle and Add.
  e.editor.selectDefaultTools();
  EXPECT_EQ(e.editor.tool(), Tool::Rectangle);
  EXPECT_EQ(e.editor.mode(), Mode::Add);
  EXPECT_TRUE(e.editor.toolButton(Tool::Rectangle)->isChecked());
  EXPECT_FALSE(e.editor.toolButton(Tool::Brush)->isChecked());
  EXPECT_TRUE(e.editor.modeButton(Mode::Add)->isChecked());
}

TEST(MaskEditorControls, DisabledControlsAndMissingPictureIgnoreStrokes) {
  Editor e(Kind::Detection);
  e.editor.setControlsEnabled(false);
  EXPECT_FALSE(e.editor.clearButton()->isEnabled());
  EXPECT_FALSE(e.editor.toolButton(Tool::Pencil)->isEnabled());
  // With the controls off, even a full-picture rectangle adds nothing.
  run(e.editor, addRect({0, 0}, {639, 479}));
  EXPECT_EQ(maskedCount(e.editor.maskBitmap()), 0);

  e.editor.setControlsEnabled(true);
  e.engine.Stop();  // no picture: no size to map the pointer with
  e.editor.view()->refreshPicture();
  // The same stroke with the controls back on still masks nothing, because the view has no picture
  // left.
  run(e.editor, addRect({0, 0}, {639, 479}));
  EXPECT_EQ(maskedCount(e.editor.maskBitmap()), 0);
}

}  // namespace
