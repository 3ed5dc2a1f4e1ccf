#pragma once
// The frame comparison of the detector, laid out for speed. The cell of every examined pixel
// follows the detector's walk exactly (the row index advances before a row is counted, the column
// index after a pixel is counted); that walk is resolved into tables once per reset, so the
// per-frame pass has no boundary tests and allocates nothing.
#include "motion/MotionGrid.h"

#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace qv {

// A frame as the scan reads it: rows from the top, pixels of 3 or 4 bytes (blue, green, red...).
struct ScanFrame {
  const uchar* bits = nullptr;
  qsizetype bytesPerLine = 0;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
};

struct ColourSwitches {
  bool blue = true;
  bool green = true;
  bool red = true;
  bool greyScale = false;  // compare the first (blue) byte only; the frames hold grey values
  bool operator==(const ColourSwitches&) const = default;
};

class MotionScanner {
public:
  // Frames larger than this in either direction are not examined.
  static constexpr int MaxFrameSide = 16384;

  // Builds the pixel-to-cell tables from the grid's boundaries (ComputeSteps must have run for
  // this frame size). Returns false, and leaves the scanner unprepared, when the size is out of
  // bounds or memory runs out.
  bool prepare(const TMotionGrid& grid, int width, int height, int bytesPerPixel, int stride);
  void clear();

  // True when the tables were built for exactly this geometry.
  bool isPreparedFor(const TMotionGrid& grid, int width, int height, int bytesPerPixel,
                     int stride) const;

  // Compares `frame` with `reference` (both of the prepared geometry), fills the grid's changed
  // and examined counters, its ratio and most active cell, and returns true when motion was found.
  bool compare(TMotionGrid& grid, const ScanFrame& reference, const ScanFrame& frame,
               const ColourSwitches& colours);

  // Cell column of the i-th examined pixel and cell row of the j-th examined row (for tests).
  const std::vector<qint32>& columnCells() const { return m_colCell; }
  const std::vector<qint32>& rowCells() const { return m_rowCell; }

private:
  struct Run {
    qint32 cell;
    qint32 first;
    qint32 end;
  };

  void rebuildThresholds(TMotionGrid& grid, const ColourSwitches& colours);
  void drainAccumulator();
  void finishCellRow(TMotionGrid& grid, int cy);
  void scanRowStride1(const uchar* ref, const uchar* cur, const uint8_t* thresholds);
  void scanRowStrided(const uchar* ref, const uchar* cur, const uint8_t* thresholds);
  void compareCellRowsWide(TMotionGrid& grid, const ScanFrame& reference, const ScanFrame& frame);
  void addPixelCounts();

  bool m_prepared = false;
  int m_width = 0, m_height = 0, m_bpp = 0, m_stride = 1;
  int m_gridX = 0, m_gridY = 0;
  int m_nx = 0, m_ny = 0;           // examined columns and rows
  qsizetype m_rowBytes = 0;         // bytes of thresholds per cell row (nx * bpp, padded)
  std::vector<qint32> m_colCell, m_rowCell;
  std::vector<qint32> m_colCount, m_rowCount;  // examined pixels per cell column and row
  std::vector<Run> m_runs;                     // consecutive examined pixels of one cell column
  std::vector<uint8_t> m_thresholds;           // per distinct cell row, per examined byte; 255 = never
  std::vector<qsizetype> m_thresholdRow;       // offset of each cell row's thresholds
  std::vector<uint8_t> m_rowActive;            // a cell row has a cell above level 0
  std::vector<uint8_t> m_flags, m_acc;         // one row of changed flags, their column sums
  std::vector<quint32> m_cellRowCounts;        // changed pixels of the current cell row
  std::vector<uint8_t> m_pixelCounts;          // changed rows per examined pixel, one cell row
  bool m_wide = false;                         // the vector path applies to this geometry
  bool m_wider = false;                        // and the processor has 512-bit byte permutes
  int m_accRows = 0;
  int m_uniformRunLength = 0;  // pixels of every run but the first and last; 0 = they differ
  qint64 m_examinedTotal = 0;
  quint64 m_levelsGeneration = ~quint64(0);
  ColourSwitches m_colours;
  bool m_thresholdsValid = false;
  // Result being gathered during one compare.
  qint64 m_changedSum = 0;
  qint32 m_best = 0;
  int m_bestX = 0, m_bestY = 0;
};

}  // namespace qv
