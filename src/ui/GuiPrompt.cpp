#include "ui/GuiPrompt.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QThread>

#include "core/startup/Translation.h"

namespace qv {

GuiPrompt::GuiPrompt(QWidget* parentWindow, QSystemTrayIcon* tray, QObject* parent)
    : QObject(parent), m_window(parentWindow), m_tray(tray) {}

void GuiPrompt::setParentWindow(QWidget* window) { m_window = window; }
void GuiPrompt::setTrayIcon(QSystemTrayIcon* tray) { m_tray = tray; }

void GuiPrompt::showError(const QString& text) { showBox(Kind::Error, text); }
void GuiPrompt::warn(const QString& text) { showBox(Kind::Warning, text); }
void GuiPrompt::inform(const QString& text) { showBox(Kind::Information, text); }

bool GuiPrompt::askYesNo(const QString& text, bool safeDefault) {
  Q_UNUSED(safeDefault);  // someone is there to answer
  return showBox(Kind::Question, text);
}

bool GuiPrompt::askErrorYesNo(const QString& text, bool safeDefault) {
  Q_UNUSED(safeDefault);
  return showBox(Kind::ErrorQuestion, text);
}

void GuiPrompt::trayBalloon(const QString& title, const QString& text) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this, title, text] { trayBalloon(title, text); }, Qt::QueuedConnection);
    return;
  }
  if (!m_tray || !m_tray->isVisible()) return;
  m_tray->showMessage(title, text);
  ++m_balloonsShown;
  m_lastBalloon = {title, text};
}

bool GuiPrompt::showBox(Kind kind, const QString& text) {
  if (QThread::currentThread() == thread()) return showBoxHere(kind, text);
  // Messages from worker threads must not wait for the person; questions need the answer.
  if (kind == Kind::Error || kind == Kind::Warning || kind == Kind::Information) {
    QMetaObject::invokeMethod(
        this, [this, kind, text] { showBoxHere(kind, text); }, Qt::QueuedConnection);
    return false;
  }
  bool yes = false;
  QMetaObject::invokeMethod(
      this, [this, kind, text, &yes] { yes = showBoxHere(kind, text); },
      Qt::BlockingQueuedConnection);
  return yes;
}

bool GuiPrompt::showBoxHere(Kind kind, const QString& text) {
  QMessageBox box(m_window);
  box.setText(text);
  switch (kind) {
    case Kind::Error:
      box.setIcon(QMessageBox::Critical);
      box.setWindowTitle(qv::tr(QStringLiteral("Error")));
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case Kind::Warning:
      box.setIcon(QMessageBox::Warning);
      box.setWindowTitle(qv::tr(QStringLiteral("Warning")));
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case Kind::Information:
      box.setIcon(QMessageBox::Information);
      box.setWindowTitle(qv::tr(QStringLiteral("Information")));
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case Kind::Question:
      box.setIcon(QMessageBox::Question);
      box.setWindowTitle(qv::tr(QStringLiteral("Confirmation")));
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case Kind::ErrorQuestion:
      box.setIcon(QMessageBox::Critical);
      box.setWindowTitle(qv::tr(QStringLiteral("Error")));
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
  }
  if (kind == Kind::Question || kind == Kind::ErrorQuestion) {
    box.button(QMessageBox::Yes)->setText(qv::tr(QStringLiteral("Yes")));
    box.button(QMessageBox::No)->setText(qv::tr(QStringLiteral("No")));
  }
  return box.exec() == QMessageBox::Yes;
}

}  // namespace qv
