#pragma once
// "Update Software": the window shown while a new version downloads, with its progress and a
// Cancel button. It lives for the whole run and is shown only during a download.
#include <QDialog>

#include "program/update/UpdateService.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qv {

class Tupdaterform : public QDialog, public UpdateWindowPort {
  Q_OBJECT
public:
  explicit Tupdaterform(QWidget* parent = nullptr);

  void showDownload() override;
  void setProgress(qint64 total, qint64 received) override;
  void closeDownload() override;

  QProgressBar* progressBar() const { return m_progress; }
  QPushButton* cancelButton() const { return m_cancel; }
  QLabel* label() const { return m_label; }
  void retranslate();

signals:
  // Cancel, or the window closed by the user.
  void cancelRequested();

protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

private:
  QLabel* m_label = nullptr;
  QProgressBar* m_progress = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_closingByProgram = false;
};

}  // namespace qv
