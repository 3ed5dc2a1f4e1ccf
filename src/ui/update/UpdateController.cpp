#include "ui/update/UpdateController.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include "core/startup/Branding.h"
#include "platform/Version.h"
#include "platform/AppPaths.h"
#include "program/update/UpdateService.h"
#include "ui/player/FileManagerReveal.h"
#include "ui/update/Tupdaterform.h"

namespace qv {

UpdateController::UpdateController(Prompt& prompt, QWidget* parent, std::function<void()> shutdown)
    : QObject(nullptr) {
  m_window = new Tupdaterform(parent);
  m_window->setWindowFlag(Qt::Window, true);
  UpdateHandOver handOver;
  // The system's handler for a .deb is its package installer, which asks before installing.
  handOver.openWithInstaller = [](const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  };
  handOver.showInFileManager = [this](const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    revealInFileManager(path, QString(), this, [folder](bool shown) {
      if (!shown) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
  };
  handOver.shutdown = std::move(shutdown);
  m_service = std::make_unique<UpdateService>(prompt, *m_window, std::move(handOver), downloadFolder());
  connect(m_window, &Tupdaterform::cancelRequested, m_service.get(), &UpdateService::cancelDownload);
}

UpdateController::~UpdateController() = default;

QString UpdateController::downloadFolder() {
  // A fixed folder of our own; the page never chooses where the file goes. Branding is known
  // only after start-up, so it is asked at every check.
  return dataDirectory(branding().applicationTitle) + QStringLiteral("/updates");
}

void UpdateController::mainWindowFirstShown(bool startedHidden) {
  m_service->setDownloadFolder(downloadFolder());
  m_service->mainWindowFirstShown(startedHidden, branding().updateUrl,
                                  QString::fromLatin1(kProgramVersion));
}

void UpdateController::checkForUpdate() {
  m_service->setDownloadFolder(downloadFolder());
  m_service->checkForUpdate();
}

}  // namespace qv
