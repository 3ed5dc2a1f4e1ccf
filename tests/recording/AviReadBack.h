#pragma once
// Reads a recording back with libavformat in-process: what the header claims and what is there.
#include <QImage>
#include <QString>

namespace qvtest {

struct ReadBack {
  bool opened = false;
  qint64 headerVideoFrames = -1;  // the stream's frame count from the header (nb_frames)
  qint64 videoPackets = 0;        // packets actually read, empty repeat chunks included
  qint64 audioBytes = 0;
  double durationSeconds = -1;
  bool hasAudio = false;
  unsigned codecTag = 0;
  qint64 largestPredictedPacket = 0;  // bytes of the largest non-key video packet
};

ReadBack readBack(const QString& path);

// Picture `index` of the file's video stream (the last one for -1), decoded to BGR888; null
// when there is no such picture.
QImage decodedVideoFrame(const QString& path, int index);

}  // namespace qvtest
