#pragma once
// Data files of every format version, written field by field from the layout tables, with a
// distinct value in every field, and the model values a reader must produce from them.
#include <ostream>

#include "FixtureBytes.h"
#include "core/CamerasFile.h"
#include "core/GlobalSettings.h"

namespace qvtest {

// Writes `data` as the whole file at `path` (a failure fails the test).
void put(const QString& path, const QByteArray& data);
// The whole file at `path`; empty when it cannot be read.
QByteArray get(const QString& path);

// settings.dat of `version`. Marks: "Language" (after it), "folder", "users" (after the user
// list), "end".
FixtureBytes settingsFixture(int version, const QString& folder = QStringLiteral("/old/folder"));
qv::TGlobalSettings expectedSettings(int version);

// One camera record of `version`; `n` varies every value between cameras. Marks "camN" at the
// record's end.
void writeCameraFixture(FixtureBytes& b, int version, int n);
// A whole cameras.dat: 3 columns, 2 rows, `cameras` records. Marks "header" and "camN".
FixtureBytes camerasFixture(int version, int cameras);
qv::TCameraSettings expectedCamera(int version, int n, const QString& defaultOutputFolder);
qv::CameraGridLayout expectedGrid(int version);
int expectedColumn(int n);
int expectedRow(int n);

}  // namespace qvtest

namespace qv {
// Readable failure output: the dump's JSON of the record.
void PrintTo(const TCameraSettings& c, std::ostream* os);
void PrintTo(const TGlobalSettings& s, std::ostream* os);
}  // namespace qv

// Readable QString output in failure messages (QString is declared in the global namespace).
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
