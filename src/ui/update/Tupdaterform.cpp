#include "ui/update/Tupdaterform.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <limits>

#include "core/startup/Translation.h"

namespace qv {

Tupdaterform::Tupdaterform(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("updaterform"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  m_label = new QLabel(this);
  m_label->setObjectName(QStringLiteral("updateLabel"));
  m_label->setGeometry(15, 15, 300, 20);
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QStringLiteral("updateProgress"));
  m_progress->setGeometry(15, 42, 300, 20);
  m_progress->setTextVisible(false);
  m_cancel = new QPushButton(this);
  m_cancel->setObjectName(QStringLiteral("updateCancel"));
  m_cancel->setGeometry(240, 74, 75, 25);
  connect(m_cancel, &QPushButton::clicked, this, &Tupdaterform::cancelRequested);
  retranslate();
}

void Tupdaterform::retranslate() {
  setWindowTitle(qv::tr(QStringLiteral("Update Software")));
  m_label->setText(qv::tr(QStringLiteral("Downloading new version. Please wait...")));
  m_cancel->setText(qv::tr(QStringLiteral("Cancel")));
}

void Tupdaterform::showDownload() {
  retranslate();
  show();
  raise();
}

void Tupdaterform::setProgress(qint64 total, qint64 received) {
  // QProgressBar counts in int: large downloads are shown in KiB.
  const int shift = total > std::numeric_limits<int>::max() ? 10 : 0;
  m_progress->setMaximum(int(qMax<qint64>(0, total) >> shift));
  m_progress->setValue(int(qBound<qint64>(0, received, qMax<qint64>(0, total)) >> shift));
}

void Tupdaterform::closeDownload() {
  m_closingByProgram = true;
  hide();
  m_closingByProgram = false;
}

void Tupdaterform::showEvent(QShowEvent* event) {
  // The client area ends 15 pixels beyond the button; the window sits in the screen's centre.
  const QRect button = m_cancel->geometry();
  setFixedSize(button.right() + 1 + 15, button.bottom() + 1 + 15);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  QDialog::showEvent(event);
}

void Tupdaterform::reject() {
  QDialog::reject();
  if (!m_closingByProgram) emit cancelRequested();
}

}  // namespace qv
