#pragma once
// The prompt of the windowed program: message boxes over the main window and balloons at the
// tray icon. Callable from any thread: the boxes always open on the GUI thread.
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/startup/Prompt.h"

class QSystemTrayIcon;
class QWidget;

namespace qv {

class GuiPrompt final : public QObject, public Prompt {
  Q_OBJECT
public:
  // Either pointer may be null or go away later: boxes then have no parent, balloons are dropped.
  explicit GuiPrompt(QWidget* parentWindow = nullptr, QSystemTrayIcon* tray = nullptr,
                     QObject* parent = nullptr);

  void setParentWindow(QWidget* window);
  void setTrayIcon(QSystemTrayIcon* tray);

  void showError(const QString& text) override;
  void warn(const QString& text) override;
  void inform(const QString& text) override;
  bool askYesNo(const QString& text, bool safeDefault) override;
  bool askErrorYesNo(const QString& text, bool safeDefault) override;
  // Shown only while the tray icon exists and is visible; otherwise dropped.
  void trayBalloon(const QString& title, const QString& text) override;

  // The balloons handed to the tray icon so far and the last one: where no system tray exists
  // the icon shows nothing, but the decision stays visible.
  struct ShownBalloon {
    QString title;
    QString text;
  };
  int balloonsShown() const { return m_balloonsShown; }
  const ShownBalloon& lastBalloon() const { return m_lastBalloon; }

private:
  enum class Kind { Error, Warning, Information, Question, ErrorQuestion };
  // Shows the box on the GUI thread and returns whether Yes was chosen.
  bool showBox(Kind kind, const QString& text);
  bool showBoxHere(Kind kind, const QString& text);

  QPointer<QWidget> m_window;
  QPointer<QSystemTrayIcon> m_tray;
  int m_balloonsShown = 0;
  ShownBalloon m_lastBalloon;
};

}  // namespace qv
