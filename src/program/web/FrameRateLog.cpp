/*
 * Each second, a timer owned by the object writes one line per camera that has a video engine,
 * reading the program's camera list afresh each time. fromEnvironment builds the log only when the
 * environment variable names a path. It discards the object when the constructor could not open
 * the file, and in that case the timer was never started.
 */
#include "program/web/FrameRateLog.h"

#include "camera/runtime/CameraRuntime.h"
#include "camera/runtime/TAdvancedVideoGrabber.h"
#include "core/CameraList.h"
#include "program/ProgramCore.h"

#include <QDateTime>

namespace qv {

std::unique_ptr<FrameRateLog> FrameRateLog::fromEnvironment(ProgramCore& program) {
  const QString path = qEnvironmentVariable("QUORVEX_FRAME_RATE_LOG");
  if (path.isEmpty()) return nullptr;
  auto log = std::make_unique<FrameRateLog>(program, path);
  return log->m_file.isOpen() ? std::move(log) : nullptr;
}

FrameRateLog::FrameRateLog(ProgramCore& program, const QString& path)
    : m_program(program), m_file(path) {
  if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
  m_timer.setInterval(1000);
  QObject::connect(&m_timer, &QTimer::timeout, [this] { write(); });
  m_timer.start();
}

void FrameRateLog::write() {
  CameraList& list = m_program.cameras();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (int i = 0; i < list.count(); ++i) {
    CameraRuntime* cam = CameraRuntime::of(list.at(i));
    auto* engine = cam ? dynamic_cast<TAdvancedVideoGrabber*>(cam->Grabber()) : nullptr;
    // Cameras without a runtime, or whose grabber is not a TAdvancedVideoGrabber, are skipped, so
    // the indexes in the file can have gaps.
    if (!engine) continue;
    const qint64 frames = engine->videoGrabber().publishedFrameCount();
    m_file.write(QStringLiteral("%1 %2 %3\n").arg(now).arg(i).arg(frames).toUtf8());
  }
  // Flushing each tick lets another process read the lines while the program runs.
  m_file.flush();
}

}  // namespace qv
