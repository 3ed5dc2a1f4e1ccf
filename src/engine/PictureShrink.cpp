#include "engine/PictureShrink.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

namespace {

constexpr quint32 kOpaque = 0xff000000u;

struct Pixels {
  const uchar* bits = nullptr;
  qsizetype stride = 0;  // bytes
  int w = 0;
  int h = 0;
  const quint32* row(int y) const { return reinterpret_cast<const quint32*>(bits + stride * y); }
};

// Rounded mean of four pixels, byte by byte.
inline quint32 mean4(quint32 a, quint32 b, quint32 c, quint32 d) {
  quint32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const quint32 sum = ((a >> shift) & 0xff) + ((b >> shift) & 0xff) + ((c >> shift) & 0xff) +
                        ((d >> shift) & 0xff) + 2;
    out |= ((sum >> 2) & 0xff) << shift;
  }
  return out;
}

// `dst` (s.w / 2 x s.h / 2, `dstStride` bytes a row) := `s` halved (even sizes).
void halve(const Pixels& s, uchar* dst, qsizetype dstStride) {
  const int w = s.w / 2, h = s.h / 2;
  for (int y = 0; y < h; ++y) {
    const quint32* r0 = s.row(2 * y);
    const quint32* r1 = s.row(2 * y + 1);
    quint32* o = reinterpret_cast<quint32*>(dst + dstStride * y);
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    const __m128i opaque = _mm_set1_epi32(int(kOpaque));
    for (; x + 4 <= w; x += 4) {
      // Eight source pixels of each row give four output pixels: even and odd ones apart.
      const __m128 a0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 2 * x)));
      const __m128 a1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 2 * x + 4)));
      const __m128 b0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 2 * x)));
      const __m128 b1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 2 * x + 4)));
      const __m128i ae = _mm_castps_si128(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0)));
      const __m128i ao = _mm_castps_si128(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1)));
      const __m128i be = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0)));
      const __m128i bo = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1)));
      __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(ae, zero), _mm_unpacklo_epi8(ao, zero)),
                                 _mm_add_epi16(_mm_unpacklo_epi8(be, zero), _mm_unpacklo_epi8(bo, zero)));
      __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(ae, zero), _mm_unpackhi_epi8(ao, zero)),
                                 _mm_add_epi16(_mm_unpackhi_epi8(be, zero), _mm_unpackhi_epi8(bo, zero)));
      lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
      hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; x < w; ++x)
      o[x] = mean4(r0[2 * x], r0[2 * x + 1], r1[2 * x], r1[2 * x + 1]) | kOpaque;
  }
}

// Area-averaging taps: output pixel i of n covers source pixels [i * m / n, (i + 1) * m / n) of m;
// each source pixel it touches weighs its share of that span, in 1/256, the shares summing to 256.
struct Taps {
  std::vector<int> first;   // per output: first source pixel
  std::vector<int> count;   // per output: pixels taken
  std::vector<int> offset;  // per output: where its weights start in `weight`
  std::vector<quint32> weight;
};

void areaTaps(int n, int m, Taps& t) {
  t.first.assign(size_t(n), 0);
  t.count.assign(size_t(n), 0);
  t.offset.assign(size_t(n), 0);
  t.weight.clear();
  for (int i = 0; i < n; ++i) {
    const qint64 begin = qint64(i) * m * 256 / n, end = qint64(i + 1) * m * 256 / n;
    const int k0 = int(begin / 256), k1 = std::min(m, int((end + 255) / 256));
    t.first[size_t(i)] = k0;
    t.count[size_t(i)] = k1 - k0;
    t.offset[size_t(i)] = int(t.weight.size());
    // Shares rounded by their running total, so that they sum to 256 exactly and each is off
    // by less than one.
    qint64 covered = 0;
    quint32 given = 0;
    for (int k = k0; k < k1; ++k) {
      covered += std::min<qint64>(end, (k + 1) * 256LL) - std::max<qint64>(begin, k * 256LL);
      const quint32 upTo = quint32((covered * 256 + (end - begin) / 2) / (end - begin));
      t.weight.push_back(upTo - given);
      given = upTo;
    }
  }
}

// One pixel of the weighted sum: weights in 1/256 summing to 256, two channels at a time in
// 16-bit lanes (255 * 256 plus the rounding half fits), rounded.
struct Sum {
  quint32 rb = 0x00800080u, ag = 0x00800080u;
  void add(quint32 p, quint32 w) {
    rb += (p & 0x00ff00ffu) * w;
    ag += ((p >> 8) & 0x00ff00ffu) * w;
  }
  quint32 value() const { return ((rb >> 8) & 0x00ff00ffu) | (ag & 0xff00ff00u); }
};

// Taps of every output pixel padded to the same count (zero weights), each weight repeated in
// four 16-bit lanes, for the SIMD pass across a row.
struct PaddedTaps {
  int count = 0;
  std::vector<int> first;
  std::vector<quint64> weight;  // [output * count + tap]
};

constexpr int kMaxPaddedTaps = 4;

void padTaps(const Taps& t, int m, PaddedTaps& out) {
  const int n = int(t.first.size());
  out.count = 0;
  for (int c : t.count) out.count = std::max(out.count, c);
  out.first.assign(size_t(n), 0);
  out.weight.assign(size_t(n) * size_t(out.count), 0);
  for (int i = 0; i < n; ++i) {
    // Near the end the taps start earlier so that all of them stay inside the row.
    const int first = std::min(t.first[size_t(i)], m - out.count);
    const int skip = t.first[size_t(i)] - first;
    out.first[size_t(i)] = first;
    for (int k = 0; k < t.count[size_t(i)]; ++k)
      out.weight[size_t(i) * size_t(out.count) + size_t(skip + k)] =
          quint64(t.weight[size_t(t.offset[size_t(i)] + k)]) * 0x0001000100010001ull;
  }
}

// One source row averaged across into `row` (dw pixels).
void averageAcross(const quint32* src, const Taps& xs, const PaddedTaps& padded, int dw, quint32* row) {
  int x = 0;
#if defined(__SSE2__)
  if (padded.count <= kMaxPaddedTaps) {
    const int count = padded.count;
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    for (; x + 2 <= dw; x += 2) {
      const quint32* p0 = src + padded.first[size_t(x)];
      const quint32* p1 = src + padded.first[size_t(x) + 1];
      const quint64* w0 = padded.weight.data() + size_t(x) * size_t(count);
      const quint64* w1 = w0 + count;
      __m128i sum = half;
      for (int i = 0; i < count; ++i) {
        const __m128i pixels = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p0[i])), _mm_cvtsi32_si128(int(p1[i]))), zero);
        const __m128i weights = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w0 + i)),
                                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w1 + i)));
        sum = _mm_add_epi16(sum, _mm_mullo_epi16(pixels, weights));
      }
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(_mm_srli_epi16(sum, 8), zero));
    }
  }
#endif
  for (; x < dw; ++x) {
    const int c = xs.count[size_t(x)];
    const quint32* w = xs.weight.data() + xs.offset[size_t(x)];
    const quint32* p = src + xs.first[size_t(x)];
    Sum sum;
    for (int i = 0; i < c; ++i) sum.add(p[i], w[i]);
    row[x] = sum.value();
  }
}

// Output row := `count` averaged rows, weighted down the column.
void averageDown(const quint32* const* rows, const quint32* weights, int count, int dw, quint32* out) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi32(int(kOpaque));
  for (; x + 4 <= dw; x += 4) {
    __m128i lo = half, hi = half;
    for (int i = 0; i < count; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + x));
      const __m128i w = _mm_set1_epi16(short(weights[i]));
      lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w));
      hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w));
    }
    const __m128i packed = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(packed, opaque));
  }
#endif
  for (; x < dw; ++x) {
    Sum sum;
    for (int i = 0; i < count; ++i) sum.add(rows[i][x], weights[i]);
    out[x] = sum.value() | kOpaque;
  }
}

// `out` := `s` area-averaged to its size (each way at most as large as `s`). Source rows are
// averaged across first, each once, into a ring of rows; output rows then average those.
void areaAverage(const Pixels& s, QImage& out, std::vector<quint32>& rows) {
  const int dw = out.width(), dh = out.height();
  Taps xs, ys;
  areaTaps(dw, s.w, xs);
  areaTaps(dh, s.h, ys);
  PaddedTaps padded;
  padTaps(xs, s.w, padded);
  int maxRows = 1;
  for (int c : ys.count) maxRows = std::max(maxRows, c);
  // Source row k lives in ring slot k % ring; an output row needs at most maxRows consecutive
  // rows, and the next output row starts at or after this one's first.
  const int ring = maxRows + 1;
  rows.resize(size_t(ring) * size_t(dw));
  std::vector<int> held(size_t(ring), -1);
  std::vector<const quint32*> taps(static_cast<size_t>(maxRows));
  for (int y = 0; y < dh; ++y) {
    const int k0 = ys.first[size_t(y)], count = ys.count[size_t(y)];
    for (int k = k0; k < k0 + count; ++k) {
      const int slot = k % ring;
      quint32* row = rows.data() + size_t(slot) * size_t(dw);
      taps[size_t(k - k0)] = row;
      if (held[size_t(slot)] == k) continue;
      held[size_t(slot)] = k;
      averageAcross(s.row(k), xs, padded, dw, row);
    }
    averageDown(taps.data(), ys.weight.data() + ys.offset[size_t(y)], count, dw,
                reinterpret_cast<quint32*>(out.scanLine(y)));
  }
}

bool is32(const QImage& image) {
  return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
}

}  // namespace

bool shrinkRgb32(const QImage& source, QImage& out, std::vector<quint32>& scratch,
                 std::vector<quint32>& rows) {
  if (source.isNull() || out.isNull() || !is32(source) || !is32(out)) return false;
  const int dw = out.width(), dh = out.height();
  if (dw > source.width() || dh > source.height()) return false;
  Pixels current{source.constBits(), source.bytesPerLine(), source.width(), source.height()};

  // Halvings that keep the picture at least the view's size; their pictures take turns in two
  // parts of `scratch` (each one smaller than the one before).
  int halvings = 0;
  // Only even sizes are halved, so that no column or row is left out and the picture keeps its
  // geometry exactly; video sizes are even.
  for (int w = current.w, h = current.h; w % 2 == 0 && h % 2 == 0 && w / 2 >= dw && h / 2 >= dh;
       w /= 2, h /= 2)
    ++halvings;
  if (halvings > 0) {
    const size_t first = size_t(current.w / 2) * size_t(current.h / 2);
    const size_t second = size_t(current.w / 4) * size_t(current.h / 4);
    if (scratch.size() < first + second) scratch.resize(first + second);
    for (int i = 0; i < halvings; ++i) {
      const int w = current.w / 2, h = current.h / 2;
      if (i == halvings - 1 && w == dw && h == dh) {
        halve(current, out.bits(), out.bytesPerLine());
        return true;
      }
      quint32* target = scratch.data() + (i % 2 == 0 ? 0 : first);
      halve(current, reinterpret_cast<uchar*>(target), qsizetype(w) * 4);
      current = {reinterpret_cast<const uchar*>(target), qsizetype(w) * 4, w, h};
    }
  }
  areaAverage(current, out, rows);
  return true;
}

}  // namespace qv
