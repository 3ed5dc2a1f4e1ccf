#include "program/update/UpdateService.h"

#include <QDir>
#include <QMetaObject>
#include <system_error>

#include "core/startup/Prompt.h"
#include "core/startup/Translation.h"
#include "platform/AppPaths.h"

namespace qv {

// One transfer's state between the GUI thread and its worker.
struct UpdateService::Shared {
  std::mutex mutex;
  QObject* receiver = nullptr;  // null once the service is going: results are dropped
  std::atomic<bool> cancel{false};
  std::atomic<qint64> total{0};
  std::atomic<qint64> received{0};
  std::atomic<bool> progressPosted{false};

  // Runs `call` on the receiver's thread, unless the receiver is gone.
  void post(std::function<void()> call) {
    std::lock_guard lock(mutex);
    if (receiver) QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
  }
};

namespace {

QString filled(const char* english, const QString& value) {
  return qv::tr(QString::fromLatin1(english)).replace(QStringLiteral("%s"), value);
}

QString cannotDownloadText() { return qv::tr(QStringLiteral("Cannot download data from the server!")); }

}  // namespace

UpdateService::UpdateService(Prompt& prompt, UpdateWindowPort& window, UpdateHandOver handOver,
                             QString downloadFolder, QObject* parent)
    : QObject(parent),
      m_prompt(prompt),
      m_window(window),
      m_handOver(std::move(handOver)),
      m_folder(std::move(downloadFolder)) {}

UpdateService::~UpdateService() {
  if (m_shared) {
    m_shared->cancel = true;
    std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
  }
  // The transfer checks the flag about once a second, so the wait is short.
  joinWorker();
}

void UpdateService::setProduct(const QString& url, const QString& version) {
  m_productUrl = url;
  m_productVersion = version;
}

void UpdateService::mainWindowFirstShown(bool startedHidden, const QString& updateUrl,
                                         const QString& version) {
  if (m_flag || startedHidden) return;
  if (!updateUrl.isEmpty()) {
    setProduct(updateUrl, version);
    checkForUpdate();
  }
  m_flag = true;
}

void UpdateService::checkForUpdate() {
  if (m_state != State::Idle) return;
  // The start-up check stays silent about "no update" and failures even though the flag is
  // set while it runs: what counts is the flag when the check began.
  m_loud = m_flag;
  m_state = State::FetchingPage;
  const QString url = m_productUrl;
  const UpdateTransferOptions options = m_options;
  startWorker([this, url, options](Shared& shared) {
    PageResult page = fetchUpdatePage(url, options, shared.cancel);
    shared.post([this, page] { pageArrived(page); });
  });
}

void UpdateService::cancelDownload() {
  if (m_state != State::Downloading || !m_shared) return;
  m_shared->cancel = true;
  m_window.closeDownload();
}

void UpdateService::startWorker(std::function<void(Shared&)> work) {
  joinWorker();
  m_shared = std::make_shared<Shared>();
  m_shared->receiver = this;
  std::shared_ptr<Shared> shared = m_shared;
  try {
    m_worker = std::thread([this, shared, work = std::move(work)] {
      try {
        work(*shared);
      } catch (...) {
        // A failing transfer ends its worker, not the program, and the check as a failure.
        shared->post([this] { workerFailed(); });
      }
    });
  } catch (const std::system_error&) {
    // No thread: the check fails as an unreachable server would, without waiting.
    QMetaObject::invokeMethod(this, [this] { workerFailed(); }, Qt::QueuedConnection);
  }
}

void UpdateService::workerFailed() {
  if (m_state == State::FetchingPage) pageArrived(PageResult{});
  else if (m_state == State::Downloading) downloadEnded(TransferOutcome::Failed, {});
}

void UpdateService::joinWorker() {
  if (m_worker.joinable()) m_worker.join();
}

void UpdateService::pageArrived(PageResult result) {
  if (m_state != State::FetchingPage) return;
  joinWorker();
  const std::optional<UpdatePage> page =
      result.outcome == TransferOutcome::Ok ? parseUpdatePage(result.body) : std::nullopt;
  const std::optional<int> newer = page ? compareVersions(page->version, m_productVersion) : std::nullopt;
  if (!newer) return failed(m_loud, cannotDownloadText());
  if (*newer <= 0) {
    if (m_loud)
      m_prompt.inform(qv::tr(QStringLiteral("No updates available. You are using the recent version.")));
    return end();
  }
  if (!m_prompt.askYesNo(filled("The new version %s is available. Update?", page->version), false))
    return end();
  // From here the user asked for the download: every failure is reported, also during the
  // silent start-up check.
  const std::optional<QString> address = downloadAddress(*page);
  if (!address || page->sha256.isEmpty() || !ensureDirectory(m_folder))
    return failed(true, cannotDownloadText());
  const QString path = QDir(m_folder).filePath(downloadFileName(*page));
  const QString sha256 = page->sha256;
  const UpdateTransferOptions options = m_options;
  m_state = State::Downloading;
  m_window.setProgress(0, 0);
  m_window.showDownload();
  startWorker([this, url = *address, path, sha256, options](Shared& shared) {
    const auto progress = [&shared, this](qint64 total, qint64 received) {
      shared.total = total;
      shared.received = received;
      // One progress call in the queue at a time: a busy GUI thread gets no backlog.
      if (shared.progressPosted.exchange(true)) return;
      shared.post([this, s = &shared] {
        s->progressPosted = false;
        if (m_state == State::Downloading && m_shared.get() == s)
          m_window.setProgress(s->total.load(), s->received.load());
      });
    };
    const TransferOutcome outcome = downloadVerified(url, path, sha256, options, shared.cancel, progress);
    shared.post([this, outcome, path] { downloadEnded(outcome, path); });
  });
}

void UpdateService::downloadEnded(TransferOutcome outcome, const QString& path) {
  if (m_state != State::Downloading) return;
  joinWorker();
  m_window.closeDownload();
  switch (outcome) {
    case TransferOutcome::Cancelled:
      return end();
    case TransferOutcome::HashMismatch:
      return failed(true, qv::tr(QStringLiteral(
                              "The downloaded file does not match the checksum published for it. "
                              "It was removed and nothing was installed.")));
    case TransferOutcome::Failed:
    case TransferOutcome::TooLarge:
      return failed(true, cannotDownloadText());
    case TransferOutcome::Ok:
      break;
  }
  const QString shown = QDir::toNativeSeparators(path);
  const bool install = m_prompt.askYesNo(
      filled("The new version is saved as %s. Open it with the package installer now?", shown), true);
  if (!install || !m_handOver.openWithInstaller || !m_handOver.openWithInstaller(path)) {
    if (m_handOver.showInFileManager) m_handOver.showInFileManager(path);
  }
  end();
  // The installer replaces the program: it ends now, with its normal shutdown.
  if (m_handOver.shutdown) m_handOver.shutdown();
}

void UpdateService::failed(bool show, const QString& text) {
  if (show) m_prompt.showError(text);
  end();
}

void UpdateService::end() {
  m_state = State::Idle;
  emit checkEnded();
}

}  // namespace qv
