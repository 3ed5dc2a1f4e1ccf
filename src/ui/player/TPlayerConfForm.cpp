/*
 * Builds the small speed pop-up: a 16-step slider with four scale labels under it, which turns
 * slider positions into playback ratios and announces each change. speedRatio reads the same
 * mapping on demand. popUpAbove places the pop-up so that it ends at a given point.
 */
#include "ui/player/TPlayerConfForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "core/startup/Translation.h"

namespace qv {

// Qt::Popup makes the window close when the user clicks outside it.
TPlayerConfForm::TPlayerConfForm(QWidget* parent) : QWidget(parent, Qt::Popup) {
  setWindowTitle(qv::tr(QStringLiteral("Configuration")));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(qv::tr(QStringLiteral("Playback speed:")), this));
  m_slider = new QSlider(Qt::Horizontal, this);
  m_slider->setObjectName(QStringLiteral("speedSlider"));
  // Position 5 maps through ratioForPosition to 0.5 + 0.5 = 1.0, normal speed.
  m_slider->setRange(0, 15);
  m_slider->setValue(5);
  m_slider->setTickPosition(QSlider::TicksBelow);
  // Ticks at 0, 5, 10 and 15 fall on 0.5x, 1x, 1.5x and 2x, the four labels laid out below.
  m_slider->setTickInterval(5);
  // A page step of 1 means a groove click moves only one tenth of speed.
  m_slider->setPageStep(1);
  m_slider->setMinimumWidth(180);
  layout->addWidget(m_slider);
  auto* marks = new QGridLayout;
  const char* texts[] = {"0.5x", "1x", "1.5x", "2x"};
  for (int i = 0; i < 4; ++i) {
    auto* mark = new QLabel(QString::fromLatin1(texts[i]), this);
    mark->setAlignment(i == 0 ? Qt::AlignLeft : i == 3 ? Qt::AlignRight : Qt::AlignHCenter);
    marks->addWidget(mark, 0, i);
  }
  layout->addLayout(marks);
  connect(m_slider, &QSlider::valueChanged, this,
          [this](int position) { emit speedRatioChanged(ratioForPosition(position)); });
}

double TPlayerConfForm::speedRatio() const { return ratioForPosition(m_slider->value()); }

void TPlayerConfForm::popUpAbove(const QPoint& bottomLeft) {
  // adjustSize runs before show so the window already has its final size when it is shown.
  adjustSize();
  show();
  // The frame is known once shown; the whole window goes above the point.
  move(bottomLeft.x(), bottomLeft.y() - frameGeometry().height());
  activateWindow();
  m_slider->setFocus();
}

}  // namespace qv
