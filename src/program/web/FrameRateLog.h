#pragma once
// A measurement aid: with QUORVEX_FRAME_RATE_LOG naming a file, once a second every camera's
// count of received frames is appended to it as "<ms> <camera index> <frames>", so a load test
// can compare a camera's frame rate with and without web clients. Off without the variable.
#include <QFile>
#include <QTimer>
#include <memory>

namespace qv {

class ProgramCore;

class FrameRateLog {
public:
  // Null when the variable is not set or the file cannot be opened.
  static std::unique_ptr<FrameRateLog> fromEnvironment(ProgramCore& program);
  FrameRateLog(ProgramCore& program, const QString& path);

private:
  void write();

  ProgramCore& m_program;
  QFile m_file;
  QTimer m_timer;
};

}  // namespace qv
