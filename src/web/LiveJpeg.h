#pragma once
// The pictures served as /frame.jpg: every tick of CameraToJPEGTimer (GUI thread) the last
// frame of each camera that some watching session shows, with its recording and monitoring
// marks, encoded once per camera and shared by every session showing it; a camera nobody
// watches is left alone.
#include <QByteArray>
#include <QImage>
#include <functional>
#include <map>

#include "web/JpegEncoder.h"

namespace qv {

class WebCameras;
class WebState;

class LiveJpeg {
public:
  LiveJpeg(WebState& state, WebCameras& cameras, QByteArray placeholder,
           std::function<qint64()> nowMs);

  // The timer's handler.
  void tick();
  // The current picture of `camera` (the placeholder until its first frame).
  QByteArray jpeg(int camera) const;
  // How many frames were encoded: a sign of life for tests and measurements.
  qint64 encodedCount() const { return m_encoded; }

  static constexpr int kInterval_ms = 300;
  static constexpr qint64 kIdleAfter_ms = 10000;
  static constexpr int kQuality = 90;

private:
  WebState& m_state;
  WebCameras& m_cameras;
  QByteArray m_placeholder;
  std::map<int, QByteArray> m_jpegs;  // by camera index
  std::function<qint64()> m_nowMs;
  JpegEncoder m_encoder;
  bool m_busy = false;  // the handler's re-entry guard
  qint64 m_encoded = 0;
};

// The red recording dot in the top-left corner and the green radar mark in the bottom-left one.
void drawStatusMarks(QImage& image, bool recording, bool monitoring);

}  // namespace qv
