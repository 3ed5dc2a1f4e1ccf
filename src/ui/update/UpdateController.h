#pragma once
// The main window's side of the update check: its update window, the check itself and what a
// verified download is handed to (the package installer, else the file manager).
#include <QObject>
#include <functional>
#include <memory>

class QWidget;

namespace qv {

class Prompt;
class Tupdaterform;
class UpdateService;

class UpdateController : public QObject {
  Q_OBJECT
public:
  // `shutdown` ends the program with its normal shutdown; `parent` (the main window) owns the
  // update window, and must outlive this object.
  UpdateController(Prompt& prompt, QWidget* parent, std::function<void()> shutdown);
  ~UpdateController() override;

  // The main window's first showing (the automatic check).
  void mainWindowFirstShown(bool startedHidden);
  // "Check for Update".
  void checkForUpdate();

  UpdateService& service() const { return *m_service; }
  Tupdaterform& window() const { return *m_window; }

  // "<data directory>/updates".
  static QString downloadFolder();

private:
  Tupdaterform* m_window = nullptr;  // owned by the main window
  std::unique_ptr<UpdateService> m_service;
};

}  // namespace qv
