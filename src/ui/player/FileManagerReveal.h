#pragma once
// Showing a file (selected) or a folder in the desktop's file manager, through the
// org.freedesktop.FileManager1 interface on the session bus.
#include <QString>
#include <functional>

class QObject;

namespace qv {

// Asks the file manager on the D-Bus connection named `connectionName` (empty: the session bus)
// to show `file` selected. `done` runs later on the caller's thread with whether the file
// manager took the request; it runs with false at once when there is no bus. `context` ends
// the wait early when it goes away (done is then never called).
void revealInFileManager(const QString& file, const QString& connectionName, QObject* context,
                         std::function<void(bool)> done);

// The same for a folder: the file manager opens the folder itself (ShowFolders).
void showFolderInFileManager(const QString& folder, const QString& connectionName, QObject* context,
                             std::function<void(bool)> done);

}  // namespace qv
