#pragma once
// The "Web Routing Wizard" window: shows the routine's steps with a progress bar and ends with an
// explanation and a link. The routine runs on the routing's worker; this window only follows it.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace qv {

class WebRouting;

class TRoutingForm : public QDialog {
  Q_OBJECT
public:
  TRoutingForm(WebRouting& routing, QWidget* parent = nullptr);

  bool AlreadyActivated = false;
  bool Aborted = false;

  QLabel* stepLabel() const { return m_step; }
  QProgressBar* progressBar() const { return m_progress; }
  QWidget* resultPanel() const { return m_resultPanel; }
  QLabel* resultLabel() const { return m_result; }
  QLabel* linkLabel() const { return m_link; }
  QPushButton* abortButton() const { return m_abort; }
  QPushButton* closeButton() const { return m_close; }
  QString linkText() const { return m_linkText; }
  bool resultIsGood() const { return m_resultGood; }
  // Where the link goes now (the site address or a help page); empty = nothing.
  QString linkTarget() const { return m_linkTarget; }

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int r) override;

private:
  void translateCaptions();
  void startRun();
  void setLinkText(const QString& text);
  void onStep(const QString& text, int progress);
  void onResult(const QString& text, bool good, const QString& linkText);
  void onFinished(int state);
  void linkClicked();

  WebRouting& m_routing;
  QLabel* m_step = nullptr;
  QProgressBar* m_progress = nullptr;
  QWidget* m_resultPanel = nullptr;
  QLabel* m_result = nullptr;
  QLabel* m_link = nullptr;
  QPushButton* m_abort = nullptr;
  QPushButton* m_close = nullptr;
  QString m_linkText;
  QString m_linkTarget;
  bool m_running = false;
  bool m_waitingForOtherRun = false;
  bool m_resultGood = false;
};

}  // namespace qv
