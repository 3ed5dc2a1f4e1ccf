#include "ui/maskeditor/MaskEditor.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/startup/Translation.h"
#include "motion/MaskText.h"
#include "ui/preview/PreviewView.h"

namespace qv {

namespace {

constexpr int RubberBandPen = 15;
constexpr int DetectionOverlayAlpha = 70;
constexpr int PrivacyOverlayAlpha = 255;
// Half extents of the painted ellipses, in mask cells.
constexpr QSize PencilHalf(5, 4);
constexpr QSize BrushHalf(19, 14);

enum class IconShape { Rectangle, Pencil, Brush, Add, Subtract };

// Small drawn icons, so the editor needs no picture files.
QIcon drawnIcon(IconShape shape) {
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::black);
  switch (shape) {
    case IconShape::Rectangle:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(3, 5, 14, 10));
      break;
    case IconShape::Pencil:
      p.drawEllipse(QPointF(10, 10), 2.5, 2.0);
      break;
    case IconShape::Brush:
      p.drawEllipse(QPointF(10, 10), 7.0, 5.5);
      break;
    case IconShape::Add:
      p.drawLine(QPointF(4, 10), QPointF(16, 10));
      p.drawLine(QPointF(10, 4), QPointF(10, 16));
      break;
    case IconShape::Subtract:
      p.drawLine(QPointF(4, 10), QPointF(16, 10));
      break;
  }
  return QIcon(pixmap);
}

QToolButton* makeToolButton(QWidget* parent, IconShape shape, const QString& hint,
                            QButtonGroup* group) {
  auto* button = new QToolButton(parent);
  button->setIcon(drawnIcon(shape));
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  button->setCheckable(true);
  button->setAutoRaise(true);
  group->addButton(button);
  return button;
}

}  // namespace

MaskEditor::MaskEditor(Kind kind, QWidget* parent)
    : QWidget(parent), kind_(kind), bitmap_(newMaskBitmap()) {
  view_ = new PreviewView(this);
  view_->setOverlayAlpha(kind_ == Kind::Detection ? DetectionOverlayAlpha : PrivacyOverlayAlpha);

  toolLabel_ = new QLabel(qv::tr(QStringLiteral("Tool:")), this);
  auto* tools = new QButtonGroup(this);
  tools->setExclusive(true);
  rectangleButton_ =
      makeToolButton(this, IconShape::Rectangle, qv::tr(QStringLiteral("Rectangle")), tools);
  pencilButton_ = makeToolButton(this, IconShape::Pencil, qv::tr(QStringLiteral("Pencil")), tools);
  brushButton_ = makeToolButton(this, IconShape::Brush, qv::tr(QStringLiteral("Brush")), tools);

  modeLabel_ = new QLabel(qv::tr(QStringLiteral("Mode:")), this);
  auto* modes = new QButtonGroup(this);
  modes->setExclusive(true);
  addButton_ = makeToolButton(this, IconShape::Add, qv::tr(QStringLiteral("Add mask")), modes);
  subtractButton_ =
      makeToolButton(this, IconShape::Subtract, qv::tr(QStringLiteral("Subtract mask")), modes);

  clearButton_ = new QPushButton(qv::tr(QStringLiteral("Clear All")), this);

  auto* controls = new QHBoxLayout;
  controls->addWidget(toolLabel_);
  controls->addWidget(rectangleButton_);
  controls->addWidget(pencilButton_);
  controls->addWidget(brushButton_);
  controls->addSpacing(16);
  controls->addWidget(modeLabel_);
  controls->addWidget(addButton_);
  controls->addWidget(subtractButton_);
  controls->addStretch(1);
  controls->addWidget(clearButton_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_, 1);
  layout->addLayout(controls);

  connect(rectangleButton_, &QToolButton::clicked, this, [this] { setTool(Tool::Rectangle); });
  connect(pencilButton_, &QToolButton::clicked, this, [this] { setTool(Tool::Pencil); });
  connect(brushButton_, &QToolButton::clicked, this, [this] { setTool(Tool::Brush); });
  connect(addButton_, &QToolButton::clicked, this, [this] { setMode(Mode::Add); });
  connect(subtractButton_, &QToolButton::clicked, this, [this] { setMode(Mode::Subtract); });
  connect(clearButton_, &QPushButton::clicked, this, &MaskEditor::askAndClear);

  connect(view_, &PreviewView::pointerPressed, this, [this](QPoint pos, Qt::MouseButton button) {
    if (button == Qt::LeftButton) strokePress(pos);
  });
  connect(view_, &PreviewView::pointerMoved, this, [this](QPoint pos, Qt::MouseButtons buttons) {
    if (buttons & Qt::LeftButton) strokeMove(pos);
  });
  connect(view_, &PreviewView::pointerReleased, this, [this](QPoint pos, Qt::MouseButton button) {
    if (button == Qt::LeftButton) strokeRelease(pos);
  });

  selectDefaultTools();
  updateOverlay();
}

MaskEditor::~MaskEditor() = default;

PreviewView* MaskEditor::view() const { return view_; }

void MaskEditor::clear() {
  bitmap_.fill(Qt::black);
  updateOverlay();
  emit maskChanged();
}

void MaskEditor::selectDefaultTools() {
  setTool(Tool::Rectangle);
  setMode(Mode::Add);
}

void MaskEditor::setTool(Tool tool) {
  if (stroking_) {
    // A tool change in the middle of a stroke ends it without painting.
    stroking_ = false;
    view_->hideRubberBand();
  }
  tool_ = tool;
  rectangleButton_->setChecked(tool == Tool::Rectangle);
  pencilButton_->setChecked(tool == Tool::Pencil);
  brushButton_->setChecked(tool == Tool::Brush);
}

void MaskEditor::setMode(Mode mode) {
  mode_ = mode;
  addButton_->setChecked(mode == Mode::Add);
  subtractButton_->setChecked(mode == Mode::Subtract);
}

void MaskEditor::setControlsEnabled(bool enabled) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{toolLabel_, modeLabel_, rectangleButton_, pencilButton_,
                                       brushButton_, addButton_, subtractButton_, clearButton_})
    w->setEnabled(enabled);
  if (!enabled && stroking_) {
    stroking_ = false;
    view_->hideRubberBand();
  }
}

void MaskEditor::setMaskText(const QString& text) {
  bitmap_ = newMaskBitmap();
  if (kind_ == Kind::Detection)
    textToDetectionBitmap(text, bitmap_);
  else
    textToPrivacyBitmap(text, bitmap_);
  updateOverlay();
  emit maskChanged();
}

QString MaskEditor::maskText(int sensitivity) const {
  return kind_ == Kind::Detection ? detectionBitmapToText(sensitivity, bitmap_)
                                  : privacyBitmapToText(bitmap_);
}

QImage MaskEditor::maskBitmap() const { return bitmap_; }

void MaskEditor::setShowMaskArea(bool shown) {
  showMaskArea_ = shown;
  updateOverlay();
}

bool MaskEditor::showMaskArea() const { return showMaskArea_; }

void MaskEditor::setConfirm(std::function<bool(const QString&)> confirm) {
  confirm_ = std::move(confirm);
}

QAbstractButton* MaskEditor::toolButton(Tool tool) const {
  switch (tool) {
    case Tool::Rectangle:
      return rectangleButton_;
    case Tool::Pencil:
      return pencilButton_;
    case Tool::Brush:
      return brushButton_;
  }
  return nullptr;
}

QAbstractButton* MaskEditor::modeButton(Mode mode) const {
  return mode == Mode::Add ? addButton_ : subtractButton_;
}

QPoint MaskEditor::toMaskCell(QPoint picturePos, QSize pictureSize) {
  if (pictureSize.isEmpty()) return {};
  const long x = std::lround(double(picturePos.x()) * MaskBitmapWidth / pictureSize.width());
  const long y = std::lround(double(picturePos.y()) * MaskBitmapHeight / pictureSize.height());
  // MaskBitmapWidth/Height themselves stay allowed: they are the excluded right and bottom edges
  // of a rectangle reaching the picture's last column or row.
  return QPoint(int(qBound(0L, x, long(MaskBitmapWidth))),
                int(qBound(0L, y, long(MaskBitmapHeight))));
}

QColor MaskEditor::paintColour() const {
  if (mode_ == Mode::Subtract) return QColor(Qt::black);
  return QColor::fromRgb(kind_ == Kind::Detection ? DetectionMaskColour : PrivacyMaskColour);
}

QSize MaskEditor::currentPictureSize() const { return view_->pictureSize(); }

void MaskEditor::strokePress(QPoint picturePos) {
  if (!clearButton_->isEnabled() || currentPictureSize().isEmpty()) return;
  stroking_ = true;
  strokeStart_ = picturePos;
  if (tool_ == Tool::Rectangle) view_->hideRubberBand();  // prepared at size 0, shown on moves
}

void MaskEditor::strokeMove(QPoint picturePos) {
  if (!stroking_) return;
  if (tool_ == Tool::Rectangle) {
    const QRect band(strokeStart_.x(), strokeStart_.y(),
                     picturePos.x() - strokeStart_.x() + RubberBandPen,
                     picturePos.y() - strokeStart_.y() + RubberBandPen);
    view_->setRubberBand(band, mode_ == Mode::Add ? QColor(Qt::green) : QColor(Qt::red),
                         RubberBandPen);
    return;
  }
  paintEllipseAt(picturePos);
  updateOverlay();
  emit maskChanged();
}

void MaskEditor::paintEllipseAt(QPoint picturePos) {
  const QSize picture = currentPictureSize();
  if (picture.isEmpty()) return;
  const QPoint cell = toMaskCell(picturePos, picture);
  const QSize half = tool_ == Tool::Brush ? BrushHalf : PencilHalf;
  QPainter p(&bitmap_);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(paintColour());
  // The painter clips to the bitmap, so a stroke at the edge paints only the part inside.
  p.drawEllipse(QRectF(cell.x() - half.width(), cell.y() - half.height(), 2 * half.width(),
                       2 * half.height()));
}

void MaskEditor::strokeRelease(QPoint picturePos) {
  if (!stroking_) return;
  stroking_ = false;
  if (tool_ != Tool::Rectangle) return;
  view_->hideRubberBand();
  const QSize picture = currentPictureSize();
  if (picture.isEmpty()) return;
  // A corner on the picture's last column or row reaches the mask's far edge: rounding alone
  // would leave the last cells of a picture not larger than the mask out of reach.
  const auto corner = [&picture](QPoint pos) {
    QPoint cell = toMaskCell(pos, picture);
    if (pos.x() >= picture.width() - 1) cell.setX(MaskBitmapWidth);
    if (pos.y() >= picture.height() - 1) cell.setY(MaskBitmapHeight);
    return cell;
  };
  const QPoint a = corner(strokeStart_);
  const QPoint b = corner(picturePos);
  // Right and bottom edges excluded, whichever way the rectangle was dragged.
  const QRect cells = QRect(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())),
                            QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())))
                          .intersected(bitmap_.rect());
  if (!cells.isEmpty()) {
    QPainter p(&bitmap_);
    p.fillRect(cells, paintColour());
  }
  updateOverlay();
  emit maskChanged();
}

void MaskEditor::askAndClear() {
  const QString question = qv::tr(QStringLiteral("Clear the mask completely?"));
  const bool yes = confirm_ ? confirm_(question)
                            : QMessageBox::question(this, windowTitle(), question,
                                                    QMessageBox::Yes | QMessageBox::No,
                                                    QMessageBox::No) == QMessageBox::Yes;
  if (yes) clear();
}

void MaskEditor::updateOverlay() {
  const bool shown = kind_ == Kind::Privacy || showMaskArea_;
  view_->setOverlay(shown ? bitmap_ : QImage());
}

}  // namespace qv
