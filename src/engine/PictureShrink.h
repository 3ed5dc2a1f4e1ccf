#pragma once
// Shrinking a 32-bit picture for a view smaller than the video, on the frame thread. The picture
// is first halved (each output pixel the rounded mean of a 2 x 2 block, SIMD) as long as it stays
// at least the view's size in both directions, then area-averaged to the view's size (each view
// pixel the mean of the source area it covers, partly covered pixels by their share), so thin
// lines stay visible at any size. A uniform colour comes out exactly; the output is opaque.
#include <QImage>
#include <QtGlobal>
#include <vector>

namespace qv {

// `source` and `out` are Format_RGB32 (or ARGB32; the fourth byte is ignored), `out` no larger
// than `source` in either direction and at least 1 x 1. `scratch` and `rows` keep the halved
// pictures and the averaged rows between calls. Returns false (out untouched) when the formats
// or sizes do not fit.
bool shrinkRgb32(const QImage& source, QImage& out, std::vector<quint32>& scratch,
                 std::vector<quint32>& rows);

}  // namespace qv
