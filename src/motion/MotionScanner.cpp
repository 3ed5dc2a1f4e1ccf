#include "motion/MotionScanner.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(QV_NO_CLONES)
#include <immintrin.h>
#define QV_MOTION_WIDE 1
#endif

namespace qv {

namespace {
// Flags are read two bytes past the last examined byte; the accumulator is drained before a
// uint8_t count could wrap.
constexpr qsizetype FlagPadding = 16;
constexpr int AccumulatorRowLimit = 255;
constexpr qsizetype MaxTableBytes = qsizetype(256) * 1024 * 1024;
// The vector paths compare 32 or 64 pixels at a time and need at least that many per row.
constexpr int WidePixels = 32;
constexpr int WiderPixels = 64;
constexpr size_t PixelCountPadding = 64;  // room for one whole vector past the last count
}  // namespace

void MotionScanner::clear() {
  m_prepared = false;
  m_thresholdsValid = false;
}

bool MotionScanner::isPreparedFor(const TMotionGrid& grid, int width, int height,
                                  int bytesPerPixel, int stride) const {
  return m_prepared && m_width == width && m_height == height && m_bpp == bytesPerPixel &&
         m_stride == stride && m_gridX == grid.gridXSize() && m_gridY == grid.gridYSize();
}

bool MotionScanner::prepare(const TMotionGrid& grid, int width, int height, int bytesPerPixel,
                            int stride) {
  clear();
  if (!grid.stepsFound() || grid.gridXSize() <= 0 || grid.gridYSize() <= 0) return false;
  if (width <= 0 || height <= 0 || width > MaxFrameSide || height > MaxFrameSide) return false;
  if (bytesPerPixel != 3 && bytesPerPixel != 4) return false;
  if (stride < 1) stride = 1;
  const int gx = grid.gridXSize(), gy = grid.gridYSize();
  const int nx = width - 1 > 0 ? (width - 2) / stride + 1 : 0;
  const int ny = height - 1 > 0 ? (height - 2) / stride + 1 : 0;
  const qsizetype rowBytes = qsizetype(nx) * bytesPerPixel + FlagPadding;
  if (qsizetype(gy) * rowBytes > MaxTableBytes) return false;
  try {
    m_colCell.assign(size_t(nx), 0);
    m_rowCell.assign(size_t(ny), 0);
    m_colCount.assign(size_t(gx), 0);
    m_rowCount.assign(size_t(gy), 0);
    m_thresholds.clear();
    m_thresholdRow.assign(size_t(gy), 0);
    m_rowActive.assign(size_t(gy), 0);
    m_flags.assign(size_t(rowBytes), 0);
    m_acc.assign(size_t(rowBytes), 0);
    m_cellRowCounts.assign(size_t(gx), 0);
    m_pixelCounts.assign(size_t(nx) + PixelCountPadding, 0);
    m_runs.clear();
    m_runs.reserve(size_t(gx) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The detector's walk, once: rows advance before they are counted, columns after.
  const auto& xt = grid.xtSteps();
  const auto& yt = grid.ytSteps();
  int cy = 0;
  for (int j = 0; j < ny; ++j) {
    const int y = j * stride;
    if (cy < grid.gridYBound() && yt[size_t(cy)] < y) ++cy;
    m_rowCell[size_t(j)] = cy;
    ++m_rowCount[size_t(cy)];
  }
  int cx = 0;
  for (int i = 0; i < nx; ++i) {
    const int x = i * stride;
    m_colCell[size_t(i)] = cx;
    ++m_colCount[size_t(cx)];
    if (m_runs.empty() || m_runs.back().cell != cx) m_runs.push_back({cx, i, i + 1});
    else m_runs.back().end = i + 1;
    if (cx < grid.gridXBound() && xt[size_t(cx)] < x) ++cx;
  }
  m_uniformRunLength = 0;
  if (m_runs.size() >= 3) {
    const qint32 length = m_runs[1].end - m_runs[1].first;
    bool uniform = true;
    for (size_t k = 1; k + 1 < m_runs.size() && uniform; ++k)
      uniform = m_runs[k].end - m_runs[k].first == length;
    if (uniform) m_uniformRunLength = length;
  }
  m_width = width;
  m_height = height;
  m_bpp = bytesPerPixel;
  m_stride = stride;
  m_gridX = gx;
  m_gridY = gy;
  m_nx = nx;
  m_ny = ny;
  m_rowBytes = rowBytes;
  m_wide = m_wider = false;
#ifdef QV_MOTION_WIDE
  m_wide = stride == 1 && nx >= WidePixels && __builtin_cpu_supports("avx2");
  m_wider = m_wide && nx >= WiderPixels && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vbmi");
#endif
  m_prepared = true;
  return true;
}

void MotionScanner::rebuildThresholds(TMotionGrid& grid, const ColourSwitches& colours) {
  m_thresholdsValid = false;
  const auto& levels = grid.levels();
  auto& examined = grid.examinedCounts();
  auto& changed = grid.changedCounts();
  std::fill(changed.begin(), changed.end(), 0);
  m_examinedTotal = 0;
  // Cell rows with the same levels share one threshold row: a grid of a few distinct rows (the
  // usual case) then keeps its thresholds in the first-level cache instead of streaming a table
  // as large as a fraction of the frame.
  m_thresholds.clear();
  std::unordered_multimap<size_t, int> distinct;  // hash of a level row -> its first cell row
  const size_t levelRowBytes = size_t(m_gridX) * sizeof(qint32);
  for (int cy = 0; cy < m_gridY; ++cy) {
    bool active = false;
    const qint32* rowLevels = levels.data() + size_t(cy) * size_t(m_gridX);
    for (int cx = 0; cx < m_gridX; ++cx) {
      const int level = rowLevels[cx];
      const qint32 count = level > 0 ? m_colCount[size_t(cx)] * m_rowCount[size_t(cy)] : 0;
      examined[size_t(cy) * m_gridX + cx] = count;
      m_examinedTotal += count;
      active = active || level > 0;
    }
    m_rowActive[size_t(cy)] = active;
    const size_t hash = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(rowLevels), levelRowBytes));
    const auto [from, to] = distinct.equal_range(hash);
    auto same = std::find_if(from, to, [&](const auto& entry) {
      return std::memcmp(levels.data() + size_t(entry.second) * size_t(m_gridX), rowLevels,
                         levelRowBytes) == 0;
    });
    if (same != to) {
      m_thresholdRow[size_t(cy)] = m_thresholdRow[size_t(same->second)];
      continue;
    }
    distinct.emplace(hash, cy);
    const qsizetype offset = qsizetype(m_thresholds.size());
    m_thresholdRow[size_t(cy)] = offset;
    m_thresholds.resize(size_t(offset + m_rowBytes), 255);
    uint8_t* t = m_thresholds.data() + offset;
    for (int i = 0; i < m_nx; ++i) {
      const int level = rowLevels[m_colCell[size_t(i)]];
      // A byte difference is at most 255, so 255 means "never changed".
      const uint8_t th = level > 0 ? uint8_t(motionThresholdForLevel(level)) : uint8_t(255);
      uint8_t* p = t + qsizetype(i) * m_bpp;
      p[0] = (colours.greyScale || colours.blue) ? th : 255;
      p[1] = (!colours.greyScale && colours.green) ? th : 255;
      p[2] = (!colours.greyScale && colours.red) ? th : 255;
      if (m_bpp == 4) p[3] = 255;
    }
  }
  m_levelsGeneration = grid.levelsGeneration();
  m_colours = colours;
  m_thresholdsValid = true;
}

// Byte k of a row: changed when |ref - cur| exceeds the threshold of its cell and colour. A pixel
// has changed when any of its first three bytes has; that flag lands on the pixel's first byte.
// Both loops are plain byte loops on purpose: the compiler turns them into vector code.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__) && !defined(QV_NO_CLONES)
// Wider vectors where the processor has them; chosen once when the program loads.
__attribute__((target_clones("avx2", "default")))
#endif
void MotionScanner::scanRowStride1(const uchar* ref, const uchar* cur, const uint8_t* thresholds) {
  const qsizetype n = qsizetype(m_nx) * m_bpp;
  uint8_t* __restrict flags = m_flags.data();
  uint8_t* __restrict acc = m_acc.data();
  const uchar* __restrict a = ref;
  const uchar* __restrict b = cur;
  const uint8_t* __restrict t = thresholds;
  for (qsizetype k = 0; k < n; ++k) {
    const uint8_t hi = a[k] > b[k] ? a[k] : b[k];
    const uint8_t lo = a[k] > b[k] ? b[k] : a[k];
    flags[k] = uint8_t(hi - lo) > t[k] ? 1 : 0;
  }
  for (qsizetype k = 0; k < n; ++k) acc[k] += flags[k] | flags[k + 1] | flags[k + 2];
}

void MotionScanner::scanRowStrided(const uchar* ref, const uchar* cur, const uint8_t* thresholds) {
  const qsizetype step = qsizetype(m_stride) * m_bpp;
  for (int i = 0; i < m_nx; ++i) {
    const uchar* a = ref + i * step;
    const uchar* b = cur + i * step;
    const uint8_t* t = thresholds + qsizetype(i) * m_bpp;
    bool changed = false;
    for (int c = 0; c < 3; ++c) {
      const int d = a[c] > b[c] ? a[c] - b[c] : b[c] - a[c];
      changed = changed || d > t[c];
    }
    m_cellRowCounts[size_t(m_colCell[size_t(i)])] += changed ? 1 : 0;
  }
}

namespace {

// Sums of `count` consecutive runs of L pixels each, starting at pixel `first`: the common case of
// equal cells, unrolled by the compiler.
template <int Bpp, int L>
void addUniformRuns(const uint8_t* acc, qint32 first, int count, quint32* out) {
  const uint8_t* p = acc + qsizetype(first) * Bpp;
  for (int k = 0; k < count; ++k, p += L * Bpp) {
    quint32 sum = 0;
    for (int j = 0; j < L; ++j) sum += p[j * Bpp];
    out[k] += sum;
  }
}

template <int Bpp>
bool addUniformRunsOf(int length, const uint8_t* acc, qint32 first, int count, quint32* out) {
  switch (length) {
    case 1: addUniformRuns<Bpp, 1>(acc, first, count, out); return true;
    case 2: addUniformRuns<Bpp, 2>(acc, first, count, out); return true;
    case 3: addUniformRuns<Bpp, 3>(acc, first, count, out); return true;
    case 4: addUniformRuns<Bpp, 4>(acc, first, count, out); return true;
    case 6: addUniformRuns<Bpp, 6>(acc, first, count, out); return true;
    case 8: addUniformRuns<Bpp, 8>(acc, first, count, out); return true;
    default: return false;
  }
}


#ifdef QV_MOTION_WIDE
// Both frames are read once per cell row: 32 pixels across, every row of the cell row below one
// another, so the thresholds are loaded once and the counts stay in a register. A pixel has changed
// when any of its first three bytes exceeds its threshold (255 never does, which also covers the
// fourth byte and the colours switched off). The last group is moved back to end at the last pixel;
// the pixels it shares with the group before get the same counts again. Counts are at most `rows`
// (<= 255).
__attribute__((target("avx2"))) inline __m256i exceeded(const uchar* a, const uchar* b, __m256i t) {
  const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  const __m256i d = _mm256_or_si256(_mm256_subs_epu8(va, vb), _mm256_subs_epu8(vb, va));
  return _mm256_subs_epu8(d, t);  // non-zero exactly where the difference is above the threshold
}

// 16-byte halves at p and p + 48: each 128-bit lane then holds 16 whole 3-byte pixels.
__attribute__((target("avx2"))) inline __m256i loadSplit(const uchar* p) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), 1);
}

__attribute__((target("avx2"))) inline __m256i exceededSplit(const uchar* a, const uchar* b, __m256i t) {
  const __m256i va = loadSplit(a), vb = loadSplit(b);
  const __m256i d = _mm256_or_si256(_mm256_subs_epu8(va, vb), _mm256_subs_epu8(vb, va));
  return _mm256_subs_epu8(d, t);
}

__attribute__((target("avx2"))) void changedRows24(const uchar* a, qsizetype lineA, const uchar* b,
                                                   qsizetype lineB, int rows, const uint8_t* t,
                                                   int nx, uint8_t* out) {
  // Byte 3i of each lane's 48 bytes, spread over the three registers that hold it.
  const __m256i pick0 = _mm256_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                         0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i pick1 = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1,
                                         -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
  const __m256i pick2 = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13,
                                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i total = _mm256_set1_epi8(char(rows));
  for (int p = 0;;) {
    const qsizetype o = qsizetype(p) * 3;
    const __m256i t0 = loadSplit(t + o), t1 = loadSplit(t + o + 16), t2 = loadSplit(t + o + 32);
    __m256i same = zero;
    const uchar* ra = a + o;
    const uchar* rb = b + o;
    for (int r = 0; r < rows; ++r, ra += lineA, rb += lineB) {
      const __m256i x0 = exceededSplit(ra, rb, t0);
      const __m256i x1 = exceededSplit(ra + 16, rb + 16, t1);
      const __m256i x2 = exceededSplit(ra + 32, rb + 32, t2);
      // Byte 3i gathers bytes 3i..3i+2 of its lane.
      const __m256i y0 = _mm256_or_si256(
          x0, _mm256_or_si256(_mm256_alignr_epi8(x1, x0, 1), _mm256_alignr_epi8(x1, x0, 2)));
      const __m256i y1 = _mm256_or_si256(
          x1, _mm256_or_si256(_mm256_alignr_epi8(x2, x1, 1), _mm256_alignr_epi8(x2, x1, 2)));
      const __m256i y2 =
          _mm256_or_si256(x2, _mm256_or_si256(_mm256_srli_si256(x2, 1), _mm256_srli_si256(x2, 2)));
      const __m256i any = _mm256_or_si256(
          _mm256_shuffle_epi8(y0, pick0),
          _mm256_or_si256(_mm256_shuffle_epi8(y1, pick1), _mm256_shuffle_epi8(y2, pick2)));
      same = _mm256_sub_epi8(same, _mm256_cmpeq_epi8(any, zero));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p), _mm256_sub_epi8(total, same));
    if (p == nx - WidePixels) break;
    p = std::min(p + WidePixels, nx - WidePixels);
  }
}

__attribute__((target("avx2"))) void changedRows32(const uchar* a, qsizetype lineA, const uchar* b,
                                                   qsizetype lineB, int rows, const uint8_t* t,
                                                   int nx, uint8_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i total = _mm256_set1_epi8(char(rows));
  // The two packs interleave the lanes; this puts the pixels back in order.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (int p = 0;;) {
    const qsizetype o = qsizetype(p) * 4;
    const __m256i* tv = reinterpret_cast<const __m256i*>(t + o);
    const __m256i t0 = _mm256_loadu_si256(tv), t1 = _mm256_loadu_si256(tv + 1);
    const __m256i t2 = _mm256_loadu_si256(tv + 2), t3 = _mm256_loadu_si256(tv + 3);
    __m256i same = zero;
    const uchar* ra = a + o;
    const uchar* rb = b + o;
    for (int r = 0; r < rows; ++r, ra += lineA, rb += lineB) {
      const __m256i m0 = _mm256_cmpeq_epi32(exceeded(ra, rb, t0), zero);
      const __m256i m1 = _mm256_cmpeq_epi32(exceeded(ra + 32, rb + 32, t1), zero);
      const __m256i m2 = _mm256_cmpeq_epi32(exceeded(ra + 64, rb + 64, t2), zero);
      const __m256i m3 = _mm256_cmpeq_epi32(exceeded(ra + 96, rb + 96, t3), zero);
      const __m256i m = _mm256_packs_epi16(_mm256_packs_epi32(m0, m1), _mm256_packs_epi32(m2, m3));
      same = _mm256_sub_epi8(same, m);
    }
    same = _mm256_permutevar8x32_epi32(same, order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p), _mm256_sub_epi8(total, same));
    if (p == nx - WidePixels) break;
    p = std::min(p + WidePixels, nx - WidePixels);
  }
}

// counts[k] += sum of the L pixel counts from first + k * L, for k < cells (L = 1, 2 or 4).
template <int L>
__attribute__((target("avx2"))) void addCellSums(const uint8_t* pixels, int cells, quint32* counts) {
  [[maybe_unused]] const __m256i ones8 = _mm256_set1_epi8(1);
  [[maybe_unused]] const __m256i ones16 = _mm256_set1_epi16(1);
  constexpr int PerStep = 32 / L;  // cells of one 32-byte load
  int k = 0;
  for (; k + PerStep <= cells; k += PerStep) {
    quint32* c = counts + k;
    if constexpr (L == 1) {
      for (int h = 0; h < 4; ++h) {
        const __m256i w = _mm256_cvtepu8_epi32(_mm_loadl_epi64(
            reinterpret_cast<const __m128i*>(pixels + k + h * 8)));
        __m256i* cv = reinterpret_cast<__m256i*>(c + h * 8);
        _mm256_storeu_si256(cv, _mm256_add_epi32(_mm256_loadu_si256(cv), w));
      }
    } else if constexpr (L == 2) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + k * L));
      const __m256i pairs = _mm256_maddubs_epi16(v, ones8);  // 16 sums, in order
      const __m256i lo = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(pairs));
      const __m256i hi = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(pairs, 1));
      __m256i* cv = reinterpret_cast<__m256i*>(c);
      _mm256_storeu_si256(cv, _mm256_add_epi32(_mm256_loadu_si256(cv), lo));
      _mm256_storeu_si256(cv + 1, _mm256_add_epi32(_mm256_loadu_si256(cv + 1), hi));
    } else {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + k * L));
      const __m256i quads = _mm256_madd_epi16(_mm256_maddubs_epi16(v, ones8), ones16);  // 8 sums
      __m256i* cv = reinterpret_cast<__m256i*>(c);
      _mm256_storeu_si256(cv, _mm256_add_epi32(_mm256_loadu_si256(cv), quads));
    }
  }
  for (; k < cells; ++k) {
    quint32 sum = 0;
    for (int j = 0; j < L; ++j) sum += pixels[k * L + j];
    counts[k] += sum;
  }
}
// One pass over the counts of a finished cell row: copied out, summed, their maximum taken and
// cleared for the next cell row. Returns the maximum; the sum goes to `sum`.
__attribute__((target("avx2"))) quint32 drainCellRow(quint32* counts, int cells, qint32* out,
                                                     quint32& sum) {
  __m256i vsum = _mm256_setzero_si256(), vmax = _mm256_setzero_si256();
  int k = 0;
  for (; k + 8 <= cells; k += 8) {
    __m256i* cv = reinterpret_cast<__m256i*>(counts + k);
    const __m256i c = _mm256_loadu_si256(cv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), c);
    _mm256_storeu_si256(cv, _mm256_setzero_si256());
    vsum = _mm256_add_epi32(vsum, c);
    vmax = _mm256_max_epu32(vmax, c);
  }
  alignas(32) quint32 s[8], m[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(s), vsum);
  _mm256_store_si256(reinterpret_cast<__m256i*>(m), vmax);
  quint32 total = 0, best = 0;
  for (int i = 0; i < 8; ++i) {
    total += s[i];
    best = std::max(best, m[i]);
  }
  for (; k < cells; ++k) {
    const quint32 c = counts[k];
    out[k] = qint32(c);
    counts[k] = 0;
    total += c;
    best = std::max(best, c);
  }
  sum = total;
  return best;
}
// The same count with 512-bit vectors, 64 pixels at a time: a two-table byte permute spreads each
// run of 16 three-byte pixels over 32-bit slots, and one test per slot gives the changed pixels.
// Slot byte c of pixel p of group g: byte 48g + 3p + min(c, 2) of the 192, counted from the first
// register of the pair the group is taken from (0 and 1 for g < 2, else 1 and 2).
struct SpreadTable {
  alignas(64) uint8_t index[4][64] = {};
  constexpr SpreadTable() {
    for (int g = 0; g < 4; ++g)
      for (int p = 0; p < 16; ++p)
        for (int c = 0; c < 4; ++c)
          index[g][4 * p + c] = uint8_t(48 * g + 3 * p + (c < 2 ? c : 2) - (g < 2 ? 0 : 64));
  }
};
constexpr SpreadTable Spread;

// The groups of 64 pixels of a row: every whole group, then one moved back to end at the last
// pixel. Bits of that last group below `lastSkip` are pixels the group before already counted.
struct Groups64 {
  int last = 0;
  int lastSkip = 0;
  explicit Groups64(int nx) : last(nx - WiderPixels) {
    const int covered = (last + WiderPixels - 1) / WiderPixels * WiderPixels;
    lastSkip = covered - last;
  }
};

// Rows are read one after the other, left to right, so both frames stream through the cache in
// memory order; the per-pixel counts (one row of bytes) stay in the first-level cache.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void changedRows24x64(
    const uchar* a, qsizetype lineA, const uchar* b, qsizetype lineB, int rows, const uint8_t* t,
    int nx, uint8_t* out) {
  const __m512i s0 = _mm512_load_si512(Spread.index[0]), s1 = _mm512_load_si512(Spread.index[1]);
  const __m512i s2 = _mm512_load_si512(Spread.index[2]), s3 = _mm512_load_si512(Spread.index[3]);
  const __m512i colourBytes = _mm512_set1_epi32(0x00FFFFFF);
  const __m512i one = _mm512_set1_epi8(1);
  const Groups64 groups(nx);
  std::memset(out, 0, size_t(nx));
  for (int r = 0; r < rows; ++r, a += lineA, b += lineB) {
    for (int p = 0;;) {
      const qsizetype o = qsizetype(p) * 3;
      __m512i x[3];
      for (int k = 0; k < 3; ++k) {
        const __m512i va = _mm512_loadu_si512(a + o + 64 * k), vb = _mm512_loadu_si512(b + o + 64 * k);
        const __m512i d = _mm512_or_si512(_mm512_subs_epu8(va, vb), _mm512_subs_epu8(vb, va));
        x[k] = _mm512_subs_epu8(d, _mm512_loadu_si512(t + o + 64 * k));  // non-zero above it
      }
      const quint64 m0 = _mm512_test_epi32_mask(_mm512_permutex2var_epi8(x[0], s0, x[1]), colourBytes);
      const quint64 m1 = _mm512_test_epi32_mask(_mm512_permutex2var_epi8(x[0], s1, x[1]), colourBytes);
      const quint64 m2 = _mm512_test_epi32_mask(_mm512_permutex2var_epi8(x[1], s2, x[2]), colourBytes);
      const quint64 m3 = _mm512_test_epi32_mask(_mm512_permutex2var_epi8(x[1], s3, x[2]), colourBytes);
      __mmask64 changed = m0 | (m1 << 16) | (m2 << 32) | (m3 << 48);
      const bool last = p == groups.last;
      if (last) changed &= ~quint64(0) << groups.lastSkip;
      __m512i* cv = reinterpret_cast<__m512i*>(out + p);
      const __m512i count = _mm512_loadu_si512(cv);
      _mm512_storeu_si512(cv, _mm512_mask_add_epi8(count, changed, count, one));
      if (last) break;
      p = std::min(p + WiderPixels, groups.last);
    }
  }
}

// Bytes ahead of the current group that the 32-bit kernel asks the cache for: about half a
// 1080p row (512 to 2048 helped little, 4096 and 8192 the most).
constexpr qsizetype kPrefetchAhead = 4096;

// The same for 32-bit pixels: one test per pixel slot ignores the fourth byte.
__attribute__((target("avx512f,avx512bw"))) void changedRows32x64(
    const uchar* a, qsizetype lineA, const uchar* b, qsizetype lineB, int rows, const uint8_t* t,
    int nx, uint8_t* out) {
  const __m512i colourBytes = _mm512_set1_epi32(0x00FFFFFF);
  const __m512i one = _mm512_set1_epi8(1);
  const Groups64 groups(nx);
  std::memset(out, 0, size_t(nx));
  for (int r = 0; r < rows; ++r, a += lineA, b += lineB) {
    for (int p = 0;;) {
      const qsizetype o = qsizetype(p) * 4;
      quint64 m[4];
      for (int k = 0; k < 4; ++k) {
        // Frames larger than the cache stream from memory; asking early for the lines a few
        // groups on keeps both streams coming (a 1080p frame took 1.6x its memory floor without).
        _mm_prefetch(reinterpret_cast<const char*>(a + o + 64 * k + kPrefetchAhead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(b + o + 64 * k + kPrefetchAhead), _MM_HINT_T0);
        const __m512i va = _mm512_loadu_si512(a + o + 64 * k), vb = _mm512_loadu_si512(b + o + 64 * k);
        const __m512i d = _mm512_or_si512(_mm512_subs_epu8(va, vb), _mm512_subs_epu8(vb, va));
        const __m512i x = _mm512_subs_epu8(d, _mm512_loadu_si512(t + o + 64 * k));
        m[k] = _mm512_test_epi32_mask(x, colourBytes);
      }
      __mmask64 changed = m[0] | (m[1] << 16) | (m[2] << 32) | (m[3] << 48);
      const bool last = p == groups.last;
      if (last) changed &= ~quint64(0) << groups.lastSkip;
      __m512i* cv = reinterpret_cast<__m512i*>(out + p);
      const __m512i count = _mm512_loadu_si512(cv);
      _mm512_storeu_si512(cv, _mm512_mask_add_epi8(count, changed, count, one));
      if (last) break;
      p = std::min(p + WiderPixels, groups.last);
    }
  }
}

// counts[k] += sum of the L pixel counts from pixels + k * L, for k < cells and any L up to 8:
// eight cells at a time, each spread to its own 8-byte slot (zeros after its L bytes) and summed.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void addShortCellSums(
    const uint8_t* pixels, int L, int cells, quint32* counts) {
  alignas(64) uint8_t index[64];
  quint64 keep = 0;
  for (int s = 0; s < 8; ++s)
    for (int j = 0; j < 8; ++j) {
      index[8 * s + j] = uint8_t(j < L ? s * L + j : 0);
      if (j < L) keep |= quint64(1) << (8 * s + j);
    }
  const __m512i spread = _mm512_load_si512(index);
  const __mmask64 loadMask = L == 8 ? ~quint64(0) : (quint64(1) << (8 * L)) - 1;
  const __m512i zero = _mm512_setzero_si512();
  int k = 0;
  for (; k + 8 <= cells; k += 8) {
    const __m512i v = _mm512_maskz_loadu_epi8(loadMask, pixels + qsizetype(k) * L);
    const __m512i sums = _mm512_sad_epu8(_mm512_maskz_permutexvar_epi8(keep, spread, v), zero);
    __m256i* cv = reinterpret_cast<__m256i*>(counts + k);
    _mm256_storeu_si256(cv, _mm256_add_epi32(_mm256_loadu_si256(cv), _mm512_mask_cvtepi64_epi32(_mm256_setzero_si256(), 0xFF, sums)));
  }
  for (; k < cells; ++k) {
    quint32 sum = 0;
    for (int j = 0; j < L; ++j) sum += pixels[qsizetype(k) * L + j];
    counts[k] += sum;
  }
}
// A cell row whose rows all fit one count: the cell sums are its final counts, so they go
// straight to `out` with their sum and maximum, skipping the counters. Returns the maximum.
template <int L>
__attribute__((target("avx2"))) quint32 storeCellSums(const uint8_t* pixels, int cells, qint32* out,
                                                      quint32& sum) {
  const __m256i ones8 = _mm256_set1_epi8(1);
  [[maybe_unused]] const __m256i ones16 = _mm256_set1_epi16(1);
  __m256i vsum = _mm256_setzero_si256(), vmax = _mm256_setzero_si256();
  constexpr int PerStep = 16 / (L / 2);  // cells of one 32-byte load
  int k = 0;
  for (; k + PerStep <= cells; k += PerStep) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + k * L));
    const __m256i pairs = _mm256_maddubs_epi16(v, ones8);
    if constexpr (L == 2) {
      const __m256i lo = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(pairs));
      const __m256i hi = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(pairs, 1));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), lo);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 8), hi);
      vsum = _mm256_add_epi32(vsum, _mm256_add_epi32(lo, hi));
      vmax = _mm256_max_epu32(vmax, _mm256_max_epu32(lo, hi));
    } else {
      const __m256i quads = _mm256_madd_epi16(pairs, ones16);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), quads);
      vsum = _mm256_add_epi32(vsum, quads);
      vmax = _mm256_max_epu32(vmax, quads);
    }
  }
  alignas(32) quint32 sv[8], mv[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(sv), vsum);
  _mm256_store_si256(reinterpret_cast<__m256i*>(mv), vmax);
  quint32 total = 0, best = 0;
  for (int i = 0; i < 8; ++i) {
    total += sv[i];
    best = std::max(best, mv[i]);
  }
  for (; k < cells; ++k) {
    quint32 c = 0;
    for (int j = 0; j < L; ++j) c += pixels[k * L + j];
    out[k] = qint32(c);
    total += c;
    best = std::max(best, c);
  }
  sum = total;
  return best;
}
#endif
}  // namespace

void MotionScanner::drainAccumulator() {
  if (m_accRows == 0) return;
  const uint8_t* acc = m_acc.data();
  quint32* counts = m_cellRowCounts.data();
  auto addRun = [&](const Run& run) {
    quint32 sum = 0;
    for (qint32 i = run.first; i < run.end; ++i) sum += acc[qsizetype(i) * m_bpp];
    counts[run.cell] += sum;
  };
  const int runs = int(m_runs.size());
  // Runs are the cells 0, 1, 2... in order; all but the first and the last have one length.
  bool done = false;
  if (runs >= 3 && m_uniformRunLength > 0) {
    const int inner = runs - 2;
    const qint32 first = m_runs[1].first;
    done = m_bpp == 3 ? addUniformRunsOf<3>(m_uniformRunLength, acc, first, inner, counts + 1)
                      : addUniformRunsOf<4>(m_uniformRunLength, acc, first, inner, counts + 1);
    if (done) {
      addRun(m_runs.front());
      addRun(m_runs.back());
    }
  }
  if (!done)
    for (const Run& run : m_runs) addRun(run);
  std::memset(m_acc.data(), 0, size_t(qsizetype(m_nx) * m_bpp));
  m_accRows = 0;
}

void MotionScanner::finishCellRow(TMotionGrid& grid, int cy) {
  if (cy < 0 || !m_rowActive[size_t(cy)]) return;
  drainAccumulator();
  qint32* out = grid.changedCounts().data() + qsizetype(cy) * m_gridX;
  quint32* counts = m_cellRowCounts.data();
  const int cells = int(m_runs.size());  // cells past the last run never receive a pixel
  quint32 rowMax = 0;
  quint32 rowSum = 0;  // at most the pixels of one row of cells: fits
#ifdef QV_MOTION_WIDE
  if (m_wide) {
    rowMax = drainCellRow(counts, cells, out, rowSum);
  } else
#endif
  {
    for (int cx = 0; cx < cells; ++cx) {
      const quint32 c = counts[cx];
      rowSum += c;
      rowMax = c > rowMax ? c : rowMax;
    }
    std::memcpy(out, counts, size_t(cells) * sizeof(quint32));
    std::memset(counts, 0, size_t(cells) * sizeof(quint32));
  }
  m_changedSum += rowSum;
  // Strictly greater than everything before: the first cell of this row holding the row's
  // maximum, and only when it beats the earlier rows (the counts are in `out` by now).
  if (qint32(rowMax) > m_best) {
    int cx = 0;
    while (quint32(out[cx]) != rowMax) ++cx;
    m_best = qint32(rowMax);
    m_bestX = cx;
    m_bestY = cy;
  }
}

// The per-pixel counts of one block of rows, added to the cells of the current cell row.
void MotionScanner::addPixelCounts() {
  const uint8_t* pixels = m_pixelCounts.data();
  quint32* counts = m_cellRowCounts.data();
  auto addRun = [&](const Run& run) {
    quint32 sum = 0;
    for (qint32 i = run.first; i < run.end; ++i) sum += pixels[i];
    counts[run.cell] += sum;
  };
  const int runs = int(m_runs.size());
  bool done = false;
#ifdef QV_MOTION_WIDE
  if (runs >= 3 && (m_uniformRunLength == 1 || m_uniformRunLength == 2 || m_uniformRunLength == 4)) {
    const uint8_t* first = pixels + m_runs[1].first;
    const int inner = runs - 2;
    if (m_uniformRunLength == 1) addCellSums<1>(first, inner, counts + 1);
    else if (m_uniformRunLength == 2) addCellSums<2>(first, inner, counts + 1);
    else addCellSums<4>(first, inner, counts + 1);
    addRun(m_runs.front());
    addRun(m_runs.back());
    done = true;
  } else if (runs >= 3 && m_wider && m_uniformRunLength > 0 && m_uniformRunLength <= 8) {
    addShortCellSums(pixels + m_runs[1].first, m_uniformRunLength, runs - 2, counts + 1);
    addRun(m_runs.front());
    addRun(m_runs.back());
    done = true;
  }
#endif
  if (!done)
    for (const Run& run : m_runs) addRun(run);
}

// Stride 1 on a processor with 256-bit vectors: whole cell rows at a time, see changedRows24.
// A cell row of at most 255 rows and equal cells of 2 or 4 pixels goes straight to the grid.
void MotionScanner::compareCellRowsWide(TMotionGrid& grid, const ScanFrame& reference,
                                        const ScanFrame& frame) {
#ifdef QV_MOTION_WIDE
  // Changed rows per pixel over `rows` rows from row `first`, into m_pixelCounts.
  auto countRows = [&](int first, int rows, const uint8_t* t) {
    const uchar* a = reference.bits + qsizetype(first) * reference.bytesPerLine;
    const uchar* b = frame.bits + qsizetype(first) * frame.bytesPerLine;
    uint8_t* out = m_pixelCounts.data();
    if (m_bpp == 3 && m_wider)
      changedRows24x64(a, reference.bytesPerLine, b, frame.bytesPerLine, rows, t, m_nx, out);
    else if (m_wider)
      changedRows32x64(a, reference.bytesPerLine, b, frame.bytesPerLine, rows, t, m_nx, out);
    else if (m_bpp == 3)
      changedRows24(a, reference.bytesPerLine, b, frame.bytesPerLine, rows, t, m_nx, out);
    else
      changedRows32(a, reference.bytesPerLine, b, frame.bytesPerLine, rows, t, m_nx, out);
  };
  for (int j = 0; j < m_ny;) {
    const int cy = m_rowCell[size_t(j)];
    int end = j + 1;
    while (end < m_ny && m_rowCell[size_t(end)] == cy) ++end;
    if (m_rowActive[size_t(cy)]) {
      const uint8_t* t = m_thresholds.data() + m_thresholdRow[size_t(cy)];
      const int runs = int(m_runs.size());
      if (end - j <= AccumulatorRowLimit && runs >= 3 &&
          (m_uniformRunLength == 2 || m_uniformRunLength == 4)) {
        countRows(j, end - j, t);
        const uint8_t* pixels = m_pixelCounts.data();
        qint32* out = grid.changedCounts().data() + qsizetype(cy) * m_gridX;
        quint32 rowSum = 0;
        const int inner = runs - 2;
        quint32 rowMax = m_uniformRunLength == 2
                             ? storeCellSums<2>(pixels + m_runs[1].first, inner, out + 1, rowSum)
                             : storeCellSums<4>(pixels + m_runs[1].first, inner, out + 1, rowSum);
        for (const Run* run : {&m_runs.front(), &m_runs.back()}) {
          quint32 c = 0;
          for (qint32 i = run->first; i < run->end; ++i) c += pixels[i];
          out[run->cell] = qint32(c);
          rowSum += c;
          rowMax = std::max(rowMax, c);
        }
        m_changedSum += rowSum;
        // As in finishCellRow: the first cell holding the maximum, when it beats earlier rows.
        if (qint32(rowMax) > m_best) {
          int cx = 0;
          while (quint32(out[cx]) != rowMax) ++cx;
          m_best = qint32(rowMax);
          m_bestX = cx;
          m_bestY = cy;
        }
        j = end;
        continue;
      }
      for (int first = j; first < end; first += AccumulatorRowLimit) {
        countRows(first, std::min(AccumulatorRowLimit, end - first), t);
        addPixelCounts();
      }
      finishCellRow(grid, cy);
    }
    j = end;
  }
#else
  Q_UNUSED(grid);
  Q_UNUSED(reference);
  Q_UNUSED(frame);
#endif
}

bool MotionScanner::compare(TMotionGrid& grid, const ScanFrame& reference, const ScanFrame& frame,
                            const ColourSwitches& colours) {
  if (!isPreparedFor(grid, frame.width, frame.height, frame.bytesPerPixel, m_stride) ||
      reference.width != frame.width || reference.height != frame.height ||
      reference.bytesPerPixel != frame.bytesPerPixel)
    return false;
  if (!m_thresholdsValid || m_levelsGeneration != grid.levelsGeneration() || !(m_colours == colours))
    rebuildThresholds(grid, colours);
  m_changedSum = 0;
  m_best = 0;
  m_bestX = m_bestY = 0;
  m_accRows = 0;
  if (m_wide) {
    compareCellRowsWide(grid, reference, frame);
    const bool motion = m_changedSum > 0 && m_examinedTotal > 0;
    grid.setResult(motion ? double(m_changedSum) / double(m_examinedTotal) : 0.0, m_bestX, m_bestY);
    return motion;
  }
  int current = -1;
  for (int j = 0; j < m_ny; ++j) {
    const int cy = m_rowCell[size_t(j)];
    if (cy != current) {
      finishCellRow(grid, current);
      current = cy;
    }
    if (!m_rowActive[size_t(cy)]) continue;
    const qsizetype y = qsizetype(j) * m_stride;
    const uchar* a = reference.bits + y * reference.bytesPerLine;
    const uchar* b = frame.bits + y * frame.bytesPerLine;
    const uint8_t* t = m_thresholds.data() + m_thresholdRow[size_t(cy)];
    if (m_stride == 1) {
      scanRowStride1(a, b, t);
      if (++m_accRows == AccumulatorRowLimit) drainAccumulator();
    } else {
      scanRowStrided(a, b, t);
    }
  }
  finishCellRow(grid, current);
  const bool motion = m_changedSum > 0 && m_examinedTotal > 0;
  grid.setResult(motion ? double(m_changedSum) / double(m_examinedTotal) : 0.0, m_bestX, m_bestY);
  return motion;
}

}  // namespace qv
