// Two drivers around the recorder, for bench/recording/*.sh:
//
//   qv_recording_run --url URL [--seconds N] [--quality Q] [--no-record] [--http-client]
//     One engine on a live address as a headless camera runs it (decoding, motion detector on)
//     with continuous recording; prints the process's CPU seconds and the file's bit rate.
//     --no-record leaves the recorder out, for the engine's own share.
//
//   qv_recording_run --encode FILE --quality Q --out DIR [--fps N]
//     Decodes every frame of FILE to the engine's frame format (RGB32) and records them with
//     the recorder at Q (with the decoder's picture, as the engine does), one frame per time
//     slot of the file's rate, so that the recording lines up frame for frame with the source
//     (for an SSIM comparison). Prints the file name.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

#include "engine/FfmpegHandles.h"
#include "engine/TVideoGrabber.h"
#include "engine/recording/AviRecorder.h"
#include "motion/MotionDetectorComponent.h"
#include "../common/ProcessStats.h"

namespace {

using qvbench::cpuSeconds;

double fileSeconds(const QString& path) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.toLocal8Bit().constData(), nullptr, nullptr) < 0) return 0;
  qv::ff::InputContext in(raw);
  avformat_find_stream_info(raw, nullptr);
  return raw->duration > 0 ? double(raw->duration) / AV_TIME_BASE : 0;
}

qv::RecordingSettings settingsFor(const QString& dir, int quality, int frameRate) {
  qv::RecordingSettings s;
  s.storagePath = dir;
  s.filePrefix = QStringLiteral("Bench_rec_");
  s.videoQuality = quality;
  s.frameRate = frameRate;
  return s;
}

// Decodes `path` the way FfmpegSource hands frames to the engine (RGB32 through swscale,
// bilinear) and publishes each one to the recorder.
int encodeFile(const QString& path, const QString& outDir, int quality, int forcedFps) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.toLocal8Bit().constData(), nullptr, nullptr) < 0) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
    return 1;
  }
  qv::ff::InputContext in(raw);
  avformat_find_stream_info(raw, nullptr);
  const int vs = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (vs < 0) return 1;
  const AVStream* st = raw->streams[vs];
  AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  int fps = rate.num > 0 && rate.den > 0 ? qBound(1, int(av_q2d(rate) + 0.5), 120) : 15;
  if (forcedFps > 0) fps = qBound(1, forcedFps, 120);
  qv::ff::CodecContext dec(avcodec_alloc_context3(avcodec_find_decoder(st->codecpar->codec_id)));
  avcodec_parameters_to_context(dec.get(), st->codecpar);
  dec->thread_count = 1;
  if (avcodec_open2(dec.get(), nullptr, nullptr) < 0) return 1;

  qv::AviRecorder recorder;
  recorder.setSettings(settingsFor(outDir, quality, fps));
  QString file;
  QObject::connect(&recorder, &qv::AviRecorder::recordingCompleted,
                   [&file](const QString& p) { file = p; });
  recorder.startRecording();

  qv::ff::Packet pkt(av_packet_alloc());
  qv::ff::Frame frame(av_frame_alloc());
  SwsContext* sws = nullptr;
  qint64 index = 0;
  auto drain = [&] {
    while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
      QImage img(frame->width, frame->height, QImage::Format_RGB32);
      sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format),
                                 frame->width, frame->height, AV_PIX_FMT_RGB32,
                                 qv::ff::sameSizeRgbFlags(frame->width, SWS_BILINEAR), nullptr,
                                 nullptr, nullptr);
      uint8_t* dst[4] = {img.bits(), nullptr, nullptr, nullptr};
      const int stride[4] = {int(img.bytesPerLine()), 0, 0, 0};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
      // With the decoder's picture, as the engine hands it on when nothing is burnt in.
      recorder.publishedFrame(img, index++ * 10'000'000 / fps, qv::ff::sharePicture(frame.get()));
      recorder.waitForIdle(60000);  // every frame reaches the file
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(raw, pkt.get()) >= 0) {
    if (pkt->stream_index == vs && avcodec_send_packet(dec.get(), pkt.get()) >= 0) drain();
    av_packet_unref(pkt.get());
  }
  avcodec_send_packet(dec.get(), nullptr);
  drain();
  sws_freeContext(sws);
  recorder.stopRecording();
  recorder.waitForIdle(60000);
  QCoreApplication::processEvents();
  if (file.isEmpty() || recorder.droppedFrames() > 0) {
    std::fprintf(stderr, "recording failed (dropped %llu)\n",
                 static_cast<unsigned long long>(recorder.droppedFrames()));
    return 1;
  }
  std::printf("file %s frames %lld fps %d\n", qPrintable(file), index, fps);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser args;
  args.addOption({QStringLiteral("url"), QStringLiteral("address"), QStringLiteral("url")});
  args.addOption({QStringLiteral("encode"), QStringLiteral("source file"), QStringLiteral("file")});
  args.addOption({QStringLiteral("out"), QStringLiteral("output folder"), QStringLiteral("dir")});
  args.addOption({QStringLiteral("seconds"), QStringLiteral("run time"), QStringLiteral("s"), QStringLiteral("20")});
  args.addOption({QStringLiteral("quality"), QStringLiteral("MPEG-4 quantiser, 0 = default"), QStringLiteral("q"), QStringLiteral("0")});
  args.addOption({QStringLiteral("fps"), QStringLiteral("--encode: the source's frame rate"), QStringLiteral("n"), QStringLiteral("0")});
  args.addOption({QStringLiteral("no-record"), QStringLiteral("engine and detector only")});
  args.addOption({QStringLiteral("http-client"), QStringLiteral("use the engine's HTTP camera client")});
  args.process(app);
  const int quality = args.value(QStringLiteral("quality")).toInt();

  QString outDir = args.value(QStringLiteral("out"));
  if (args.isSet(QStringLiteral("encode"))) {
    if (outDir.isEmpty()) {
      std::fprintf(stderr, "--encode needs --out\n");
      return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    return encodeFile(args.value(QStringLiteral("encode")), outDir, quality,
                      args.value(QStringLiteral("fps")).toInt());
  }
  if (outDir.isEmpty()) outDir = QDir::tempPath() + QStringLiteral("/qv_recording_run");
  QDir(outDir).removeRecursively();
  const bool record = !args.isSet(QStringLiteral("no-record"));

  const double cpuStart = cpuSeconds();
  qv::TVideoGrabber grabber;
  grabber.setVideoSource(qv::VideoSourceKind::IPCamera);
  grabber.setIPCameraURL(args.value(QStringLiteral("url")));
  if (args.isSet(QStringLiteral("http-client"))) grabber.setPlayerForcedCodec(QStringLiteral("HTTP_TVG"));

  qv::MotionDetectorComponent detector;
  detector.MotionDetector_SetGridSize(320, 240);
  detector.MotionDetector_ResetGlobalSensitivity(5);
  detector.setMotionDetector_Enabled(true);
  grabber.setMotionAnalyzer(&detector);

  qv::AviRecorder recorder;
  recorder.setSettings(settingsFor(outDir, quality, 0));
  QString file;
  QObject::connect(&recorder, &qv::AviRecorder::recordingCompleted,
                   [&file](const QString& p) { file = p; });
  if (record) {
    grabber.addPublishedFrameSink(&recorder);
    recorder.startRecording();
  }

  QString failure;
  QObject::connect(&grabber, &qv::TVideoGrabber::OnDeviceLost, [&] {
    failure = grabber.lastError();
    app.quit();
  });
  grabber.StartPreview();
  QTimer::singleShot(int(args.value(QStringLiteral("seconds")).toDouble() * 1000), &app, &QGuiApplication::quit);
  app.exec();
  grabber.Stop();
  grabber.removePublishedFrameSink(&recorder);
  grabber.setMotionAnalyzer(nullptr);
  recorder.stopRecording();
  recorder.waitForIdle(60000);
  QCoreApplication::processEvents();
  const double cpu = cpuSeconds() - cpuStart;

  const qint64 frames = grabber.publishedFrameCount();
  double kbits = 0;
  if (!file.isEmpty()) {
    // The file holds one slot per frame at its own rate; its duration is the recorded time.
    const double seconds = fileSeconds(file);
    if (seconds > 0) kbits = double(QFileInfo(file).size()) * 8.0 / 1000.0 / seconds;
  }
  std::printf("frames %lld cpu_s %.2f kbit_s %.0f dropped %llu%s%s\n", frames, cpu, kbits,
              static_cast<unsigned long long>(recorder.droppedFrames()),
              failure.isEmpty() ? "" : " lost: ", qPrintable(failure));
  QDir(outDir).removeRecursively();
  return failure.isEmpty() ? 0 : 1;
}
