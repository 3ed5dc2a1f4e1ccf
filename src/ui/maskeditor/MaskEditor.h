#pragma once
// Drawing a detection or privacy mask over a camera's live preview.
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;

namespace qv {

class PreviewView;

// A mask editor over a preview: tool buttons (Rectangle, Pencil, Brush; Add, Subtract),
// "Clear All" with its question, the 320x240 mask bitmap, and the overlay with its colour and
// alpha shown on its PreviewView. Strokes map the pointer from picture pixels to mask cells.
class MaskEditor : public QWidget {
  Q_OBJECT
public:
  enum class Kind { Detection, Privacy };
  enum class Tool { Rectangle, Pencil, Brush };
  enum class Mode { Add, Subtract };

  explicit MaskEditor(Kind kind, QWidget* parent = nullptr);
  ~MaskEditor() override;

  Kind kind() const { return kind_; }
  PreviewView* view() const;  // the preview the mask is drawn on
  void clear();               // nothing masked
  void selectDefaultTools();
  void setMaskText(const QString& text);  // the camera's stored grid text
  QString maskText(
      int sensitivity) const;  // detection: detectionBitmapToText; privacy: privacyBitmapToText
  QImage maskBitmap() const;
  void setShowMaskArea(bool shown);  // detection: overlay shown or not
  bool showMaskArea() const;
  // For tests: the question "Clear All" asks (default: a QMessageBox yes/no).
  void setConfirm(std::function<bool(const QString& question)> confirm);

  Tool tool() const { return tool_; }
  Mode mode() const { return mode_; }
  void setTool(Tool tool);
  void setMode(Mode mode);
  // Enables or disables the tool, mode and clear controls and their labels (the dialog's
  // enabling check box drives this).
  void setControlsEnabled(bool enabled);

  // Picture pixel -> mask cell, with the current picture size (rounded to the nearest cell).
  static QPoint toMaskCell(QPoint picturePos, QSize pictureSize);

  // The stroke the preview's pointer drives; public so tests can run strokes without a mouse.
  void strokePress(QPoint picturePos);
  void strokeMove(QPoint picturePos);
  void strokeRelease(QPoint picturePos);

  QAbstractButton* toolButton(Tool tool) const;
  QAbstractButton* modeButton(Mode mode) const;
  QPushButton* clearButton() const { return clearButton_; }

signals:
  void maskChanged();

private:
  QColor paintColour() const;
  QSize currentPictureSize() const;
  void paintEllipseAt(QPoint picturePos);
  void updateOverlay();
  void askAndClear();

  Kind kind_;
  PreviewView* view_ = nullptr;
  QImage bitmap_;
  Tool tool_ = Tool::Rectangle;
  Mode mode_ = Mode::Add;
  bool showMaskArea_ = true;
  bool stroking_ = false;
  QPoint strokeStart_;
  QSize strokePictureSize_;
  std::function<bool(const QString&)> confirm_;

  QLabel* toolLabel_ = nullptr;
  QLabel* modeLabel_ = nullptr;
  QToolButton* rectangleButton_ = nullptr;
  QToolButton* pencilButton_ = nullptr;
  QToolButton* brushButton_ = nullptr;
  QToolButton* addButton_ = nullptr;
  QToolButton* subtractButton_ = nullptr;
  QPushButton* clearButton_ = nullptr;
};

}  // namespace qv
