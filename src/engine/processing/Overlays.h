#pragma once
// Image and text overlays of one engine instance. Target display -1 overlays are burnt into the
// published frame (recordings, snapshots, the web picture); target display -2 overlays are
// composed only into the picture that is shown on screen.
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <array>

namespace qv {

enum class OverlayAlign { TopLeft, TopCentre, TopRight, Centre, BottomLeft, BottomRight };

struct ImageOverlay {
  QImage image;
  bool visible = false;
  bool alphaBlend = true;   // blend with `alpha` (0..255)
  int alpha = 170;
  bool blackTransparent = true;  // pure black pixels of the picture are not drawn
  bool stretch = false;          // stretched over the whole video; otherwise `size` at `align`
  QSize size{64, 64};
  OverlayAlign align = OverlayAlign::TopLeft;
  int targetDisplay = -2;
};

struct TextOverlay {
  QString text;  // may hold "%sys_time[dd/mm/yy hh:nn:ss]%"
  bool visible = false;
  QString fontFamily = QStringLiteral("Liberation Sans");  // "Arial" and "Courier New" map to Liberation
  int fontSize = 12;  // points at 96 dots per inch of video (12 points = 16 video pixels)
  bool bold = false;
  QColor color = Qt::white;
  bool shadowEast = false;  // black shadow one pixel to the right
  OverlayAlign align = OverlayAlign::TopCentre;
  int margin = 0;  // pixels from the aligned edge(s)
  int targetDisplay = -2;
};

struct OverlaySet {
  std::array<ImageOverlay, 5> images;  // 0 radar, 1 timer, 2 rec, 3 detection mask, 4 privacy mask
  std::array<TextOverlay, 4> texts;    // 0 unused, 1 title, 2 time stamp, 3 motion alert
};

// The slots as a camera's engine is configured at creation (pictures not loaded; the two mask
// slots hold 320 x 240 black pictures, i.e. nothing masked).
OverlaySet defaultCameraOverlays();

// The time stamp text of text slot 2: the current date and time as dd/mm/yy hh:nn:ss.
QString timeStampPlaceholder();

// The corner of the time stamp for recording_DisplayTimeLocation: 0 top left, 1 top right,
// 2 bottom right, 3 bottom left (text aligned to the side of its corner); other values top left.
OverlayAlign timeStampAlignment(int displayTimeLocation);

// Expands every "%sys_time[<format>]%" with the local time `now`; <format> uses dd, mm (month),
// yy, yyyy, hh, nn (minutes), ss, two digits each (yyyy four); other characters are copied.
// Text outside placeholders and an unclosed "%sys_time[" stay as written. One pass: the cost is
// linear in the text's length whatever it holds.
QString expandTimePlaceholders(const QString& text, const QDateTime& now);

// Draws the visible target display -1 overlays into `frame` (BGR888 or RGB32) in place, images in
// slot order, then texts. Stretched pictures are scaled to the frame by nearest pixel, so a mask
// cell covers exactly its share of the frame. Thread-safe; each thread caches the scaled
// pictures and the rendered texts, so a steady frame size and a text that changes once a second
// cost only the blending. Text needs a QGuiApplication (any platform, offscreen included);
// without one, texts are skipped.
void burnInOverlays(QImage& frame, const OverlaySet& overlays, const QDateTime& now);

// The picture shown on screen: `published` cropped by the digital zoom (`zoomCoeff` 1000 = whole
// picture, higher crops the centre by 1000/zoomCoeff), scaled to `target`, with the visible
// target display -2 overlays drawn over it. Without a frame the picture is `background`.
// Overlays are placed in video pixels scaled with the picture (the same look at every view size);
// a stretched picture (the detection mask) is cropped with the zoom so that it stays on the part
// of the video it marks. zoomCoeff below 1000 counts as 1000. The result is Format_RGB32 (null
// for an empty target).
// `prescaled`, when given, is `published` already scaled to `target` (the frame thread's display
// slot); it is used instead of scaling here when the whole picture is shown (no zoom).
QImage composeDisplayPicture(const QImage& published, const OverlaySet& overlays,
                             const QSize& target, int zoomCoeff, const QColor& background,
                             const QDateTime& now, const QImage& prescaled = QImage());

// True when some display-only overlay (target display -2) would be drawn.
bool hasDisplayOverlays(const OverlaySet& overlays);

}  // namespace qv
