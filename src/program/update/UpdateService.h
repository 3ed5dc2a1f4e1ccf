#pragma once
// The update check as the program runs it: the first-show and `hide` rules, which answers are
// shown when, the question before a download, the update window during it and the hand-over
// after it. The network work runs on a worker thread; its results come back through queued
// calls, so the GUI thread never waits on the publisher's server.
//
// The download is verified against the SHA-256 the page gives and saved under a clean name in
// our own folder; it is never executed: the user is offered the system's package installer (or
// the file manager) and the program then ends with its normal shutdown.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "program/update/UpdatePage.h"
#include "program/update/UpdateTransfer.h"

namespace qv {

class Prompt;

// The update window as the check drives it.
class UpdateWindowPort {
public:
  virtual ~UpdateWindowPort() = default;
  virtual void showDownload() = 0;
  virtual void setProgress(qint64 total, qint64 received) = 0;
  virtual void closeDownload() = 0;
};

// What happens with a verified download.
struct UpdateHandOver {
  // Opens the package with the system's package installer; false when nothing took it.
  std::function<bool(const QString& path)> openWithInstaller;
  std::function<void(const QString& path)> showInFileManager;
  // The program's normal shutdown (with its steps, not the quit-at-once end).
  std::function<void()> shutdown;
};

class UpdateService : public QObject {
  Q_OBJECT
public:
  // Downloads are saved in `downloadFolder` (made when missing).
  UpdateService(Prompt& prompt, UpdateWindowPort& window, UpdateHandOver handOver,
                QString downloadFolder, QObject* parent = nullptr);
  ~UpdateService() override;  // stops a running transfer and waits for its worker

  // Product address and version, as given before the automatic check.
  void setProduct(const QString& url, const QString& version);
  QString productUrl() const { return m_productUrl; }
  void setTransferOptions(const UpdateTransferOptions& options) { m_options = options; }

  // The main window's first showing: unless the flag is already set or the program was started
  // with `hide`, give the product the address (when there is one) and `version`, start a check
  // and set the flag.
  void mainWindowFirstShown(bool startedHidden, const QString& updateUrl, const QString& version);
  // "Check for Update": a check with whatever was given; ignored while one runs.
  void checkForUpdate();
  // The update window's Cancel: the download stops and the window closes.
  void cancelDownload();

  bool updateCheckFlag() const { return m_flag; }
  bool busy() const { return m_state != State::Idle; }
  QString downloadFolder() const { return m_folder; }
  // Takes effect at the next download.
  void setDownloadFolder(const QString& folder) { m_folder = folder; }

signals:
  // A check ended, whatever its outcome (before a hand-over's shutdown is asked for).
  void checkEnded();

private:
  enum class State { Idle, FetchingPage, Downloading };
  struct Shared;

  void startWorker(std::function<void(Shared&)> work);
  void joinWorker();
  void workerFailed();
  void pageArrived(PageResult page);
  void downloadEnded(TransferOutcome outcome, const QString& path);
  void failed(bool show, const QString& text);
  void end();

  Prompt& m_prompt;
  UpdateWindowPort& m_window;
  UpdateHandOver m_handOver;
  QString m_folder;
  UpdateTransferOptions m_options;
  QString m_productUrl;
  QString m_productVersion;
  bool m_flag = false;
  State m_state = State::Idle;
  bool m_loud = false;  // the flag as it was when the running check started
  std::shared_ptr<Shared> m_shared;
  std::thread m_worker;
};

}  // namespace qv
