// Runs one engine on an address for a while, as a headless camera would (decoding, motion
// detector on, optionally a live view painted at every frame the way the grid's CameraView
// paints: ask the engine for the view's size, compose, copy to the view), and prints what it
// cost: frames, CPU seconds of the process, resident memory growth, motion-report delay.
// Usage: qv_engine_run --url URL [--seconds N] [--paint [--view-size WxH] [--gui-scale]]
//                      [--http-client] [--no-detect]
// --gui-scale paints without asking the engine for the size: the picture is scaled on the
// GUI thread at every paint (how views painted before the frame thread scaled for them).
// --no-detect leaves the motion detector off, to show what the detector itself costs.
#include "engine/FrameSource.h"
#include "engine/TVideoGrabber.h"
#include "motion/MotionDetectorComponent.h"
#include "../common/ProcessStats.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

using qvbench::cpuSeconds;

double rssMb() { return qvbench::statusMb("VmRSS:"); }

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser args;
  args.addOption({QStringLiteral("url"), QStringLiteral("address"), QStringLiteral("url")});
  args.addOption({QStringLiteral("seconds"), QStringLiteral("run time"), QStringLiteral("s"), QStringLiteral("20")});
  args.addOption({QStringLiteral("paint"), QStringLiteral("paint a live view at every frame")});
  args.addOption({QStringLiteral("view-size"), QStringLiteral("live view size"), QStringLiteral("WxH"),
                  QStringLiteral("640x480")});
  args.addOption({QStringLiteral("gui-scale"), QStringLiteral("scale on the GUI thread (no size request)")});
  args.addOption({QStringLiteral("http-client"), QStringLiteral("use the engine's HTTP camera client")});
  args.addOption({QStringLiteral("no-detect"), QStringLiteral("leave the motion detector off")});
  args.process(app);

  const double cpuStart = cpuSeconds();
  const double rssStart = rssMb();

  qv::TVideoGrabber grabber;
  grabber.setVideoSource(qv::VideoSourceKind::IPCamera);
  grabber.setIPCameraURL(args.value(QStringLiteral("url")));
  if (args.isSet(QStringLiteral("http-client"))) grabber.setPlayerForcedCodec(QStringLiteral("HTTP_TVG"));

  qv::MotionDetectorComponent detector;
  detector.MotionDetector_SetGridSize(320, 240);
  detector.MotionDetector_ResetGlobalSensitivity(5);
  detector.setMotionDetector_Enabled(true);
  if (!args.isSet(QStringLiteral("no-detect"))) grabber.setMotionAnalyzer(&detector);

  // Delay from a frame's arrival (its frame time on the engine clock) to its report here.
  std::vector<double> delaysMs;
  auto report = [&](qint64 frameTime100ns) {
    const qint64 arrival = grabber.streamClockOriginNs() + frameTime100ns * 100;
    delaysMs.push_back(double(qv::steadyNowNs() - arrival) / 1e6);
  };
  int motion = 0;
  QObject::connect(&detector, &qv::MotionDetectorComponent::motionDetected,
                   [&](double, int, int, quint32, qint64 t) { ++motion; report(t); });
  QObject::connect(&detector, &qv::MotionDetectorComponent::motionNotDetected,
                   [&](quint32, qint64 t) { report(t); });

  const QStringList wh = args.value(QStringLiteral("view-size")).split(QLatin1Char('x'));
  const QSize viewSize(wh.value(0).toInt(), wh.value(1).toInt());
  if (viewSize.isEmpty() || viewSize.width() > 8192 || viewSize.height() > 8192) {
    std::fprintf(stderr, "bad --view-size\n");
    return 2;
  }
  // The view's backing store; painted as CameraView::paintEvent does.
  QImage canvas(viewSize, QImage::Format_RGB32);
  qv::DisplaySizeRequest request;
  int paints = 0;
  if (args.isSet(QStringLiteral("paint"))) {
    if (!args.isSet(QStringLiteral("gui-scale"))) request.set(&grabber, viewSize);
    QObject::connect(&grabber, &qv::TVideoGrabber::frameAvailable, [&] {
      const QImage picture = grabber.composeDisplay(canvas.size());
      QPainter p(&canvas);
      if (picture.size() == canvas.size()) {
        p.drawImage(QPointF(0, 0), picture);
      } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(canvas.rect(), picture);
      }
      ++paints;
    });
  }

  QString failure;
  QObject::connect(&grabber, &qv::TVideoGrabber::OnDeviceLost, [&] {
    failure = grabber.lastError();
    app.quit();
  });
  grabber.StartPreview();
  QTimer::singleShot(int(args.value(QStringLiteral("seconds")).toDouble() * 1000), &app, &QGuiApplication::quit);
  app.exec();
  const double rssEnd = rssMb();
  request.clear();
  grabber.Stop();
  grabber.setMotionAnalyzer(nullptr);
  const double cpu = cpuSeconds() - cpuStart;

  std::printf("frames %lld motion_reports %d cpu_s %.2f rss_start_mb %.1f rss_end_mb %.1f "
              "rss_growth_mb %.1f delay_median_ms %.1f delay_p95_ms %.1f paints %d%s%s\n",
              grabber.publishedFrameCount(), motion, cpu, rssStart, rssEnd, rssEnd - rssStart,
              percentile(delaysMs, 0.5), percentile(delaysMs, 0.95), paints,
              failure.isEmpty() ? "" : " lost: ", qPrintable(failure));
  return failure.isEmpty() ? 0 : 1;
}
