#pragma once
// The playback speed window: a small pop-up under the player's "Configure..." button that closes
// as soon as it loses the focus.
#include <QWidget>

class QSlider;

namespace qv {

class TPlayerConfForm : public QWidget {
  Q_OBJECT
public:
  explicit TPlayerConfForm(QWidget* parent = nullptr);

  // Slider positions 0 to 15 map to 0.5x to 2.0x in tenths; 5 is normal speed.
  static double ratioForPosition(int position) { return position * 0.1 + 0.5; }
  QSlider* slider() const { return m_slider; }
  double speedRatio() const;
  // Shows the window with its left edge at `bottomLeft`'s x and its bottom at its y (global).
  void popUpAbove(const QPoint& bottomLeft);

signals:
  void speedRatioChanged(double ratio);

private:
  QSlider* m_slider = nullptr;
};

}  // namespace qv
