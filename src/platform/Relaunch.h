#pragma once
// Starting a fresh instance of this program, as the language change does before it quits.
#include <QString>
#include <QStringList>

namespace qv {

QString executablePath();

// The arguments this process was started with (without the program name), exactly as given:
// Qt and the test framework take their own options out of argv, but a new instance must get
// the whole command line (camera file, -hide, --headless, the platform options...).
QStringList originalArguments();

// Starts `executablePath()` detached with `arguments`, in the current working directory (so a
// relative camera file still names the same file); false when it could not be started.
bool startNewInstance(const QStringList& arguments = {});

}  // namespace qv
