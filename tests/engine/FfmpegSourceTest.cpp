// Pictures decoded by FFmpeg become engine frames of the right colour in every pixel, whatever
// the picture's width: libswscale's fast conversion handles widths in steps of 16 only, and at
// other widths left pixels unwritten or wrote past the frame (caught here under AddressSanitizer).
#include "engine/FfmpegSource.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

using namespace qv;

namespace {

// Ten frames of `width` x 48 in one colour (0xRRGGBB), encoded with `codecArgs`.
QString makeClip(const QTemporaryDir& dir, const QString& name, int width, const QString& colour,
                 const QStringList& codecArgs) {
  const QString path = dir.filePath(name);
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"),
           QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                       QStringLiteral("color=c=%1:s=%2x48:r=15").arg(colour).arg(width), "-frames:v",
                       "10"} +
               codecArgs + QStringList{path});
  if (!ff.waitForFinished(60000) || ff.exitCode() != 0) {
    ADD_FAILURE() << "ffmpeg: " << ff.readAllStandardError().toStdString();
    return {};
  }
  return path;
}

// Serves a folder over HTTP on 127.0.0.1 (a camera's address may not name a local file).
class FolderServer {
public:
  bool start(const QString& folder) {
    server_.setProgram(QStringLiteral("/usr/bin/python3"));
    server_.setArguments({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                          folder});
    server_.start();
    if (!server_.waitForStarted(10000)) return false;
    QByteArray out;
    while (server_.waitForReadyRead(10000)) {
      out += server_.readAllStandardOutput();
      const int at = out.indexOf(" port ");
      if (at >= 0) {
        port_ = out.mid(at + 6).split(' ').value(0).toInt();
        return port_ > 0;
      }
    }
    return false;
  }
  QString url(const QString& name) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(name);
  }
  ~FolderServer() {
    server_.kill();
    server_.waitForFinished(5000);
  }

private:
  QProcess server_;
  int port_ = 0;
};

std::vector<QImage> decodeAll(const QString& url, QString* error) {
  SourceSettings settings;
  settings.kind = VideoSourceKind::IPCamera;
  settings.address.url = url;
  settings.address.options.videoSync = false;
  settings.connectionTimeoutMs = 10000;
  settings.receiveTimeoutMs = 5000;
  FfmpegSource source(settings);
  std::vector<QImage> frames;
  SourceCallbacks callbacks;
  callbacks.videoFrame = [&](const QImage& frame, qint64, const SourcePicture&) {
    frames.push_back(frame.copy());
  };
  callbacks.wantsAudio = [] { return false; };
  source.run(callbacks);  // ends with the file
  *error = source.lastError();
  return frames;
}

}  // namespace

TEST(FfmpegSource, EveryPixelOfEveryWidthHasThePicturesColour) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FolderServer server;
  ASSERT_TRUE(server.start(dir.path()));
  const QStringList h264{"-c:v", "libx264", "-tune", "zerolatency", "-pix_fmt", "yuv420p"};
  const QStringList mjpeg{"-c:v", "mjpeg", "-pix_fmt", "yuvj422p", "-q:v", "2"};
  const QStringList png{"-c:v", "png", "-pix_fmt", "rgba"};
  struct Case {
    const char* name;
    int width;
    QStringList codec;
    const char* file;
    QImage::Format format;
  } cases[] = {
      {"H.264, width in steps of 16", 640, h264, "a.mkv", QImage::Format_RGB32},
      {"H.264, 8 past a step (wrote past the frame)", 424, h264, "b.mkv", QImage::Format_RGB32},
      {"H.264, 10 past a step (left pixels unwritten)", 426, h264, "c.mkv", QImage::Format_RGB32},
      {"H.264, narrow", 18, h264, "d.mkv", QImage::Format_RGB32},
      {"MJPEG 4:2:2", 424, mjpeg, "e.avi", QImage::Format_RGB32},
      // Transparency of its own would leak into Format_RGB32's opaque alpha byte.
      {"PNG with alpha", 424, png, "f.mkv", QImage::Format_BGR888},
  };
  const QColor colour(0x30, 0x90, 0xC0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString clip = makeClip(dir, c.file, c.width, colour.name(), c.codec);
    ASSERT_FALSE(clip.isEmpty());
    QString error;
    const std::vector<QImage> frames = decodeAll(server.url(c.file), &error);
    // A file's last frames may stay in the decoder: a camera's stream does not end.
    ASSERT_GE(frames.size(), 3u) << error.toStdString();
    for (const QImage& frame : frames) {
      ASSERT_EQ(frame.size(), QSize(c.width, 48));
      ASSERT_EQ(frame.format(), c.format);
      int wrong = 0;
      QPoint first(-1, -1);
      for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
          const QRgb p = frame.pixel(x, y);
          const bool ok = std::abs(qRed(p) - colour.red()) <= 6 &&
                          std::abs(qGreen(p) - colour.green()) <= 6 &&
                          std::abs(qBlue(p) - colour.blue()) <= 6 &&
                          (c.format != QImage::Format_RGB32 ||
                           (frame.constScanLine(y)[4 * x + 3] == 0xff));
          if (!ok && wrong++ == 0) first = QPoint(x, y);
        }
      EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first.x() << "," << first.y();
    }
  }
}
