#pragma once
// What a camera sets on its engine before it starts a recording: where files go, how they are
// named, when a long recording continues in a new file, and how video and sound are stored.
#include <QString>
#include <QtGlobal>

namespace qv {

struct RecordingSettings {
  QString storagePath;         // StoragePath: the camera's output folder (created when missing)
  QString filePrefix;          // CustomTitle + "_alert_" or "_rec_"; the number follows
  qint64 splitIntervalMs = 0;  // a new file every VideoSplit_min x 60 s of video; 0 = never
  bool compress = true;        // CompressionMode: MPEG-4 Part 2 ("XVID") on the fly, else raw
  bool recordSound = false;    // store the source's sound (PCM) when it has some
  // MPEG-4 quantiser, 2 (best, largest) to 31; 0 = the program's configured quality
  // (recordingVideoQuality()) at the moment the file opens.
  int videoQuality = 0;
  int frameRate = 0;           // frames per second of the file; 0 = measured from the source
  int queueFrames = 45;        // published frames waiting for the encoder before some are dropped
};

}  // namespace qv
