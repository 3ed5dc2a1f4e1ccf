// The dialog preview: letterboxing, pointer mapping into picture pixels and the overlay as the
// user sees it in the painted widget.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "FakePreviewEngine.h"
#include "ui/preview/PreviewView.h"

using qv::PreviewView;
using qvtest::FakePreviewEngine;

namespace {

// Builds a one-colour RGB32 image; the tests use it both as the engine's picture and, later, as a
// replacement picture of another size.
QImage filled(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// The picture is assigned before StartPreview, so the started engine already holds it. The caller
// owns the engine and hands only the raw pointer to the view.
std::unique_ptr<FakePreviewEngine> runningEngine(QSize pictureSize, QColor colour = Qt::blue) {
  auto engine = std::make_unique<FakePreviewEngine>(QStringLiteral("e"), nullptr);
  engine->picture = filled(pictureSize, colour);
  engine->StartPreview();
  return engine;
}

// One letterbox case: the widget size, the picture size, the area the picture should fill inside
// the widget, a press position in widget pixels and the picture pixel it must map to.
struct MappingCase {
  const char* name;
  QSize widget;
  QSize picture;
  QRect expectedArea;
  QPoint press;
  QPoint expected;
};

// Makes gtest print only the case name for a failing parameter, not the struct's raw bytes.
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class PreviewMapping : public ::testing::TestWithParam<MappingCase> {};

// Each case is checked twice: through toPicture directly and through real mouse events, which must
// carry the same picture pixel. In "left_bar", x 10 lies in the 133-pixel bar and clamps to column
// 0, while y 200 of 400 maps to row 240 of 480. In "last_picture_pixel", x 665 is the last column
// of the 533-wide area (133 + 532) and lands on column 639.
TEST_P(PreviewMapping, MapsWidgetPositionsIntoThePictureClampingTheBars) {
  const MappingCase& c = GetParam();
  auto engine = runningEngine(c.picture);
  PreviewView view;
  view.resize(c.widget);
  view.setEngine(engine.get());
  view.show();
  // pictureRect and toPicture are read only after the window is exposed at its final size; a
  // failed wait ends the test.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  EXPECT_EQ(view.pictureSize(), c.picture);
  EXPECT_EQ(view.pictureRect(), c.expectedArea);
  const auto mapped = view.toPicture(c.press);
  ASSERT_TRUE(mapped.has_value());
  EXPECT_EQ(*mapped, c.expected);

  // The same through a real press and release.
  QSignalSpy pressed(&view, &PreviewView::pointerPressed);
  QSignalSpy released(&view, &PreviewView::pointerReleased);
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, c.press);
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, c.press);
  ASSERT_EQ(pressed.size(), 1);
  // Argument 0 of pointerPressed is the picture point and argument 1 is the button.
  EXPECT_EQ(pressed[0][0].toPoint(), c.expected);
  EXPECT_EQ(pressed[0][1].value<Qt::MouseButton>(), Qt::LeftButton);
  ASSERT_EQ(released.size(), 1);
  EXPECT_EQ(released[0][0].toPoint(), c.expected);
}

// 640x480 in 800x400: 533x400 centred, bars of 133 left and 134 right.
// 640x480 in 400x800: 400x300 centred, bars of 250 above and below.
INSTANTIATE_TEST_SUITE_P(
    Letterbox, PreviewMapping,
    ::testing::Values(
        MappingCase{"left_bar", {800, 400}, {640, 480}, {133, 0, 533, 400}, {10, 200}, {0, 240}},
        MappingCase{"left_bar_corner", {800, 400}, {640, 480}, {133, 0, 533, 400}, {0, 1}, {0, 1}},
        MappingCase{
            "right_bar_bottom", {800, 400}, {640, 480}, {133, 0, 533, 400}, {799, 399}, {639, 479}},
        MappingCase{
            "first_picture_pixel", {800, 400}, {640, 480}, {133, 0, 533, 400}, {133, 0}, {0, 0}},
        MappingCase{"last_picture_pixel",
                    {800, 400},
                    {640, 480},
                    {133, 0, 533, 400},
                    {665, 399},
                    {639, 479}},
        MappingCase{"top_bar", {400, 800}, {640, 480}, {0, 250, 400, 300}, {200, 5}, {320, 0}},
        MappingCase{
            "bottom_bar", {400, 800}, {640, 480}, {0, 250, 400, 300}, {399, 795}, {639, 479}},
        MappingCase{
            "inside_scaled_up", {640, 480}, {320, 240}, {0, 0, 640, 480}, {101, 51}, {50, 25}}),
    [](const auto& info) { return std::string(info.param.name); });

// An engine that was never started gives an empty picture. With an empty picture, no pointer
// mapping and no pressed signal take place, and the widget paints black.
TEST(PreviewView, WithoutPictureShowsBlackAndReportsNoPointer) {
  auto engine = std::make_unique<FakePreviewEngine>(QStringLiteral("e"), nullptr);  // not started
  PreviewView view;
  view.resize(200, 150);
  view.setEngine(engine.get());
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  EXPECT_TRUE(view.pictureSize().isEmpty());
  EXPECT_FALSE(view.toPicture({100, 75}).has_value());
  QSignalSpy pressed(&view, &PreviewView::pointerPressed);
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, {100, 75});
  EXPECT_EQ(pressed.size(), 0);
  const QImage shot = view.grab().toImage();
  EXPECT_EQ(shot.pixelColor(100, 75), QColor(Qt::black));

  // The engine going away leaves a black view, not a dangling pointer.
  engine->picture = filled({64, 48}, Qt::blue);
  engine->StartPreview();
  // The view is told explicitly to read the now-started engine's picture before the size check.
  view.refreshPicture();
  EXPECT_FALSE(view.pictureSize().isEmpty());
  // Destroying the engine is the only step between these checks. The view must therefore notice
  // the destruction by itself, drop its pointer and fall back to an empty, black picture.
  engine.reset();
  EXPECT_EQ(view.engine(), nullptr);
  EXPECT_TRUE(view.pictureSize().isEmpty());
  EXPECT_EQ(view.grab().toImage().pixelColor(100, 75), QColor(Qt::black));
}

// 640x480 in 800x400 fills x 133..665, so x 20 and x 790 are bar pixels and x 400 is picture.
TEST(PreviewView, FollowsTheEnginesPictureAndPaintsBarsBlack) {
  auto engine = runningEngine({640, 480}, Qt::blue);
  PreviewView view;
  view.resize(800, 400);
  view.setEngine(engine.get());
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QImage shot = view.grab().toImage();
  EXPECT_EQ(shot.pixelColor(20, 200), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(790, 200), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(400, 200), QColor(Qt::blue));

  // A new picture size (e.g. after a rotation) re-lays the picture at the next frame.
  engine->picture = filled({480, 640}, Qt::green);
  // Emitting frameAvailable directly stands in for a new frame. The portrait 480x640 picture
  // scales by 400/640 to 300x400, centred at x (800 - 300) / 2 = 250, so x 200 becomes a bar.
  emit engine->frameAvailable();
  EXPECT_EQ(view.pictureSize(), QSize(480, 640));
  EXPECT_EQ(view.pictureRect(), QRect(250, 0, 300, 400));
  shot = view.grab().toImage();
  EXPECT_EQ(shot.pixelColor(200, 200), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(400, 200), QColor(Qt::green));
}

// The 320x240 overlay is stretched onto the 533x400 picture area. Its 160 white columns cover
// widget x 133 to about 399, so x 200 is under white and x 600 is under black.
TEST(PreviewView, OverlayIsStretchedOverThePictureWithBlackTransparent) {
  auto engine = runningEngine({640, 480}, Qt::blue);
  PreviewView view;
  view.resize(800, 400);
  view.setEngine(engine.get());
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  // A 320x240 overlay whose left half is white: it must cover the left half of the picture
  // (x 133..399 in the widget) and nothing of the bars.
  QImage overlay(320, 240, QImage::Format_RGB32);
  overlay.fill(Qt::black);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 160; ++x) overlay.setPixel(x, y, 0xFFFFFFFF);

  struct Case {
    int alpha;
    QColor tinted;
  };
  // The white overlay is blended over blue picture pixels with the given alpha. At 70 this gives
  // red and green of 255 * 70/255 = 70 and blue of 255 in both terms. The tolerance of 2 absorbs
  // rounding.
  for (const Case& c : {Case{255, QColor(255, 255, 255)}, Case{70, QColor(70, 70, 255)}}) {
    SCOPED_TRACE(c.alpha);
    view.setOverlayAlpha(c.alpha);
    view.setOverlay(overlay);
    const QImage shot = view.grab().toImage();
    const QColor inside = shot.pixelColor(200, 200);
    EXPECT_NEAR(inside.red(), c.tinted.red(), 2);
    EXPECT_NEAR(inside.green(), c.tinted.green(), 2);
    EXPECT_NEAR(inside.blue(), c.tinted.blue(), 2);
    EXPECT_EQ(shot.pixelColor(600, 200), QColor(Qt::blue));  // black overlay pixels: see-through
    EXPECT_EQ(shot.pixelColor(20, 200), QColor(Qt::black));  // the bar stays black
  }
  // An empty QImage removes the overlay, so the picture shows through untinted again.
  view.setOverlay(QImage());
  EXPECT_EQ(view.grab().toImage().pixelColor(200, 200), QColor(Qt::blue));
}

}  // namespace
