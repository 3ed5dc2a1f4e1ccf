/*
 * Asks the desktop's file manager, over D-Bus, to show a file or a folder, without blocking the
 * caller. Both public functions build the same org.freedesktop.FileManager1 call and differ only
 * in the method name. The reply comes back later through a watcher owned by the caller's context
 * object, and the caller's callback receives it.
 */
#include "ui/player/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

namespace qv {

namespace {
// A file manager that does not answer within this time counts as absent; the call never blocks
// the window meanwhile.
constexpr int kCallTimeoutMs = 5000;


// An unconnected bus reports false at once; otherwise `done` runs only from the watcher's finished
// signal.
void callFileManager(const QString& method, const QString& path, const QString& connectionName,
                     QObject* context, std::function<void(bool)> done) {
  // An empty name uses the session bus; any other name must be a connection already registered
  // under that name.
  const QDBusConnection bus =
      connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName);
  // Here `done` runs synchronously, before this function returns.
  if (!bus.isConnected()) {
    done(false);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), method);
  // A relative path is made absolute first, then sent as a fully percent-encoded file URI.
  const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
  // The interface takes a list of URIs and a startup id; the id is sent empty.
  call << QStringList{uri} << QString();
  // The watcher is a child of `context`, so destroying the context also destroys the pending
  // watcher and its connection.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [done = std::move(done)](QDBusPendingCallWatcher* w) {
                     // Any D-Bus error reply or a timeout after kCallTimeoutMs counts as refused.
                     const bool ok = !w->isError();
                     w->deleteLater();
                     done(ok);
                   });
}

}  // namespace

void revealInFileManager(const QString& file, const QString& connectionName, QObject* context,
                         std::function<void(bool)> done) {
  callFileManager(QStringLiteral("ShowItems"), file, connectionName, context, std::move(done));
}

void showFolderInFileManager(const QString& folder, const QString& connectionName, QObject* context,
                             std::function<void(bool)> done) {
  callFileManager(QStringLiteral("ShowFolders"), folder, connectionName, context, std::move(done));
}

}  // namespace qv
