// Resident memory of the engine per camera: adds N engines, each with its motion detector, on
// N connections to a camera address one by one, prints the process's resident memory after each
// has settled, then keeps all of them running and samples it again to show whether it grows.
// Usage: qv_engine_memory --url URL [--cameras N] [--settle S] [--hold S] [--http-client]
#include "engine/TVideoGrabber.h"
#include "motion/MotionDetectorComponent.h"
#include "../common/ProcessStats.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using qvbench::statusMb;

int threadCount() {
  return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Runs the event loop for a while (reports and frame notifications are delivered meanwhile).
void runFor(double seconds) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < qint64(seconds * 1000)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
}

struct Camera {
  std::unique_ptr<qv::TVideoGrabber> grabber;
  std::unique_ptr<qv::MotionDetectorComponent> detector;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser args;
  args.addOption({QStringLiteral("url"), QStringLiteral("camera address"), QStringLiteral("url")});
  args.addOption({QStringLiteral("cameras"), QStringLiteral("cameras to add"), QStringLiteral("n"), QStringLiteral("8")});
  args.addOption({QStringLiteral("settle"), QStringLiteral("seconds after each camera"), QStringLiteral("s"), QStringLiteral("3")});
  args.addOption({QStringLiteral("hold"), QStringLiteral("seconds with all cameras running"), QStringLiteral("s"), QStringLiteral("30")});
  args.addOption({QStringLiteral("http-client"), QStringLiteral("use the engine's HTTP camera client")});
  args.process(app);
  const int count = qBound(1, args.value(QStringLiteral("cameras")).toInt(), 64);
  const double settle = args.value(QStringLiteral("settle")).toDouble();
  const double hold = args.value(QStringLiteral("hold")).toDouble();

  runFor(0.2);
  const double base = statusMb("VmRSS:");
  std::printf("%-8s %9s %9s %12s %8s %8s\n", "cameras", "rss_mb", "added_mb", "per_cam_mb", "threads", "frames");
  std::printf("%-8d %9.1f %9s %12s %8d %8s\n", 0, base, "-", "-", threadCount(), "-");
  std::fflush(stdout);

  std::vector<Camera> cameras;
  double previous = base;
  bool failed = false;
  for (int i = 0; i < count; ++i) {
    Camera c;
    c.grabber = std::make_unique<qv::TVideoGrabber>();
    c.detector = std::make_unique<qv::MotionDetectorComponent>();
    c.grabber->setVideoSource(qv::VideoSourceKind::IPCamera);
    c.grabber->setIPCameraURL(args.value(QStringLiteral("url")));
    if (args.isSet(QStringLiteral("http-client"))) c.grabber->setPlayerForcedCodec(QStringLiteral("HTTP_TVG"));
    c.detector->MotionDetector_SetGridSize(320, 240);
    c.detector->MotionDetector_ResetGlobalSensitivity(5);
    c.detector->setMotionDetector_Enabled(true);
    c.grabber->setMotionAnalyzer(c.detector.get());
    QObject::connect(c.grabber.get(), &qv::TVideoGrabber::OnDeviceLost, [&failed] { failed = true; });
    c.grabber->StartPreview();
    cameras.push_back(std::move(c));
    runFor(settle);
    const double rss = statusMb("VmRSS:");
    qint64 frames = 0;
    for (const Camera& k : cameras) frames += k.grabber->publishedFrameCount();
    std::printf("%-8d %9.1f %9.1f %12.1f %8d %8lld\n", i + 1, rss, rss - previous,
                (rss - base) / double(i + 1), threadCount(), frames);
    std::fflush(stdout);
    previous = rss;
  }

  // Growth with every camera running: sampled over the hold time.
  const double holdStart = statusMb("VmRSS:");
  double peak = holdStart;
  const int samples = 5;
  for (int s = 0; s < samples; ++s) {
    runFor(hold / samples);
    peak = std::max(peak, statusMb("VmRSS:"));
  }
  const double holdEnd = statusMb("VmRSS:");
  qint64 frames = 0;
  for (const Camera& k : cameras) frames += k.grabber->publishedFrameCount();
  std::printf("per camera %.1f MB (%d cameras, %.1f MB over the empty process); over %.0f s with all "
              "running: start %.1f end %.1f peak %.1f MB, growth %.1f MB; frames %lld%s\n",
              (holdEnd - base) / count, count, holdEnd - base, hold, holdStart, holdEnd, peak,
              holdEnd - holdStart, frames, failed ? "; a camera was lost" : "");
  for (Camera& c : cameras) {
    c.grabber->Stop();
    c.grabber->setMotionAnalyzer(nullptr);
  }
  return failed ? 1 : 0;
}
