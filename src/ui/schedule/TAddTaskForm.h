#pragma once
// "Add Task": the small modal dialog that edits one schedule task. The program keeps one for its
// whole run so that adding a task starts from the values of the task last added or edited.
#include <QDialog>

#include "core/ModelTypes.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QTimeEdit;

namespace qv {

class TAddTaskForm : public QDialog {
  Q_OBJECT
public:
  // Created on first use, parent-less, initialised once: Every Monday, today, 00:00:00, 23:59:30.
  static TAddTaskForm& instance();

  explicit TAddTaskForm(QWidget* parent = nullptr);

  TShedulerTask task() const;  // what the fields say; Date only for one-time tasks
  void setTask(const TShedulerTask& task);

  // The values of the dialog's last use, shared by every schedule of the program run: "+" starts
  // from them. Kept here (not only in the widget) so that a replaced dialog keeps them too.
  static TShedulerTask rememberedTask();
  static void rememberTask(const TShedulerTask& task);

  void done(int result) override;

  QComboBox* frequencyBox() const { return m_frequency; }
  QDateEdit* dateEdit() const { return m_date; }
  QTimeEdit* beginEdit() const { return m_begin; }
  QTimeEdit* endEdit() const { return m_end; }

  // One-time dates are shown with a two-digit year, so only these years can round-trip.
  static constexpr int kFirstYear = 2000;
  static constexpr int kLastYear = 2099;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void retranslate();
  void updateDateVisibility();

  QLabel* m_prompt = nullptr;
  QLabel* m_frequencyLabel = nullptr;
  QLabel* m_beginLabel = nullptr;
  QLabel* m_endLabel = nullptr;
  QLabel* m_warning = nullptr;
  QComboBox* m_frequency = nullptr;
  QDateEdit* m_date = nullptr;
  QTimeEdit* m_begin = nullptr;
  QTimeEdit* m_end = nullptr;
  class QPushButton* m_ok = nullptr;
  class QPushButton* m_cancel = nullptr;
};

// The frequency caption (untranslated English key) for 0..8; empty for anything else.
QString frequencyCaptionKey(int frequency);

}  // namespace qv
