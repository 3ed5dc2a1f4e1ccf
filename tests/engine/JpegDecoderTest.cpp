#include "engine/JpegDecoder.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

namespace {

// A w x h picture: left half pure red, right half pure blue (swapped with `swap`), encoded by
// TurboJPEG.
QByteArray redBlueJpeg(int w = 16, int h = 8, int subsampling = TJSAMP_444, bool swap = false) {
  std::vector<unsigned char> rgb(size_t(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgb[size_t((y * w + x) * 3)];
      const bool red = (x < w / 2) != swap;
      p[0] = red ? 255 : 0;
      p[1] = 0;
      p[2] = red ? 0 : 255;
    }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, subsampling, 95, 0);
  QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(size));
  tjFree(out);
  tjDestroy(tj);
  return jpeg;
}

}  // namespace

TEST(JpegDecoder, DecodesToOpaqueRgb32WordsInTheEngineLayout) {
  qv::JpegDecoder decoder;
  const QImage frame = decoder.decode(redBlueJpeg());
  ASSERT_FALSE(frame.isNull()) << decoder.lastError().toStdString();
  EXPECT_EQ(frame.format(), QImage::Format_RGB32);
  EXPECT_EQ(frame.size(), QSize(16, 8));
  // Words 0xffRRGGBB: red on the left, blue on the right, every alpha byte opaque.
  const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(4));
  EXPECT_GT(qRed(row[2]), 220);
  EXPECT_LT(qBlue(row[2]), 30);
  EXPECT_GT(qBlue(row[13]), 220);
  EXPECT_LT(qRed(row[13]), 30);
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      ASSERT_EQ(qAlpha(reinterpret_cast<const QRgb*>(frame.constScanLine(y))[x]), 255) << x << "," << y;
}

TEST(JpegDecoder, RefusesDamagedOrHostilePictures) {
  const QByteArray good = redBlueJpeg();
  QByteArray hugeHeader = good;
  // Rewrite the SOF0 size fields to 60000 x 60000.
  const qsizetype sof = good.indexOf("\xFF\xC0");
  ASSERT_GT(sof, 0);
  hugeHeader[sof + 5] = char(0xEA);
  hugeHeader[sof + 6] = char(0x60);
  hugeHeader[sof + 7] = char(0xEA);
  hugeHeader[sof + 8] = char(0x60);
  // Every byte pair from the Huffman tables on turned into a marker: a header TurboJPEG cannot read.
  QByteArray badTables = good;
  const qsizetype dht = good.indexOf("\xFF\xC4");
  ASSERT_GT(dht, 0);
  for (qsizetype i = dht + 4; i + 2 < badTables.size(); i += 2) {
    badTables[i] = char(0xFF);
    badTables[i + 1] = char(0xD0);
  }
  const struct {
    const char* name;
    QByteArray data;
  } cases[] = {
      {"empty", {}},
      {"text", "hello, this is no picture"},
      {"truncated", good.left(good.size() / 2)},
      {"start marker only", QByteArray("\xFF\xD8\xFF\xD9", 4)},
      {"size beyond the limit", hugeHeader},
      {"damaged Huffman tables", badTables},
  };
  qv::JpegDecoder decoder;
  for (const auto& c : cases) {
    EXPECT_TRUE(decoder.decode(c.data).isNull()) << c.name;
    EXPECT_FALSE(decoder.lastError().isEmpty()) << c.name;
    // One bad picture from a camera must not refuse the good ones that follow.
    EXPECT_FALSE(decoder.decode(good).isNull()) << "after " << c.name << ": "
                                                << decoder.lastError().toStdString();
  }
  EXPECT_FALSE(decoder.decode(good).isNull());  // still usable afterwards
  // Bytes after the end marker (a length-less part running into noise) are not the picture's.
  EXPECT_EQ(decoder.decode(good + "\r\n\x13junk").size(), QSize(16, 8));
}

namespace {
// Red at the left edge and blue at the right edge of every row, or swapped.
void expectRedBlue(const QImage& frame, bool swap, const char* what) {
  for (int y : {0, frame.height() / 2, frame.height() - 1}) {
    const QRgb left = frame.pixel(0, y);
    const QRgb right = frame.pixel(frame.width() - 1, y);
    const QRgb red = swap ? right : left;
    const QRgb blue = swap ? left : right;
    EXPECT_GT(qRed(red), 200) << what << " row " << y;
    EXPECT_LT(qBlue(red), 60) << what << " row " << y;
    EXPECT_GT(qBlue(blue), 200) << what << " row " << y;
    EXPECT_LT(qRed(blue), 60) << what << " row " << y;
  }
}
}  // namespace

// The decoder reuses its picture buffers: whatever it decodes later (other pictures, other sizes,
// damaged ones that fail half way) must never show in a picture it returned and that is still held.
TEST(JpegDecoder, ReturnedPicturesNeverChangeWhileHeld) {
  const struct {
    int w, h, subsampling;
  } sizes[] = {{16, 8, TJSAMP_444}, {17, 9, TJSAMP_420}, {33, 7, TJSAMP_422}, {1, 1, TJSAMP_420},
               {641, 479, TJSAMP_420}};
  for (const auto& size : sizes) {
    const std::string what = std::to_string(size.w) + "x" + std::to_string(size.h);
    qv::JpegDecoder decoder;
    const QByteArray a = redBlueJpeg(size.w, size.h, size.subsampling, false);
    const QByteArray b = redBlueJpeg(size.w, size.h, size.subsampling, true);
    QByteArray damaged = b;
    // Scan data overwritten with a marker: the decode stops part way through the picture.
    for (qsizetype i = damaged.size() * 2 / 3; i < damaged.size() - 2; i += 2) {
      damaged[i] = char(0xFF);
      damaged[i + 1] = char(0xD0);
    }
    const QImage held = decoder.decode(a);
    ASSERT_FALSE(held.isNull()) << what;
    ASSERT_EQ(held.size(), QSize(size.w, size.h));
    const QImage before = held.copy();
    std::vector<QImage> alsoHeld;
    for (int i = 0; i < 2 * qv::FramePool::kSlots; ++i) {
      const QImage other = decoder.decode(b);
      ASSERT_FALSE(other.isNull()) << what << " #" << i << ": " << decoder.lastError().toStdString();
      if (size.w > 1) expectRedBlue(other, true, what.c_str());
      if (i % 2) alsoHeld.push_back(other);
      decoder.decode(damaged);
      decoder.decode(redBlueJpeg(size.w + 3, size.h + 1));
      decoder.decode(a.left(a.size() / 2));
    }
    EXPECT_EQ(held, before) << what;
    if (size.w > 1) expectRedBlue(held, false, what.c_str());
    for (const QImage& image : alsoHeld) {
      if (size.w > 1) expectRedBlue(image, true, what.c_str());
    }
  }
}

TEST(FramePool, HandsOutOnlyBuffersNobodyElseHolds) {
  qv::FramePool pool;
  QImage* first = pool.acquire(64, 32, QImage::Format_BGR888);
  ASSERT_TRUE(first);
  first->fill(Qt::red);
  const uchar* firstBits = first->constBits();
  // Released at once (the usual steady stream): the same buffer again, no new allocation.
  EXPECT_EQ(pool.acquire(64, 32, QImage::Format_BGR888)->constBits(), firstBits);

  // Held by a consumer: every later picture lands elsewhere, also when all slots are held.
  const QImage held = *pool.acquire(64, 32, QImage::Format_BGR888);
  std::vector<QImage> holders;
  for (int i = 0; i < 3 * qv::FramePool::kSlots; ++i) {
    QImage* next = pool.acquire(64, 32, QImage::Format_BGR888);
    ASSERT_TRUE(next);
    EXPECT_NE(next->constBits(), held.constBits());
    for (const QImage& h : holders) EXPECT_NE(next->constBits(), h.constBits());
    next->fill(Qt::blue);
    holders.push_back(*next);
  }
  EXPECT_EQ(held.pixelColor(5, 5), QColor(Qt::red));
  for (const QImage& h : holders) EXPECT_EQ(h.pixelColor(5, 5), QColor(Qt::blue));

  // Another size or layout gets a buffer of its own kind.
  QImage* other = pool.acquire(7, 3, QImage::Format_RGB32);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->size(), QSize(7, 3));
  EXPECT_EQ(other->format(), QImage::Format_RGB32);
  EXPECT_EQ(pool.acquire(0, 3, QImage::Format_RGB32), nullptr);
}
