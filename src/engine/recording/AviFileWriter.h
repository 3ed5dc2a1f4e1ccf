#pragma once
// One AVI file being written: MPEG-4 Part 2 video tagged "XVID" (or raw BGR when that encoder is
// missing), optionally 16-bit PCM sound, muxed by FFmpeg into a RecordingFile. Frames are placed
// on a constant-rate time line from their own time stamps; a gap becomes repeated frames, so the
// file's duration is the wall time that was recorded. Not thread-safe: one encoder thread owns it.
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <memory>

#include "engine/recording/VideoQuality.h"

struct AVFrame;

namespace qv {

class RecordingFile;

struct AviFileFormat {
  int width = 0;   // rounded down to even sizes for the MPEG-4 encoder
  int height = 0;
  int frameRate = 15;
  bool compress = true;
  int videoQuality = kDefaultVideoQuality;
  int audioChannels = 0;  // 0 = no sound stream
  int audioSampleRate = 0;
};

class AviFileWriter {
public:
  AviFileWriter();
  ~AviFileWriter();  // abandons an unfinished file without writing its trailer
  AviFileWriter(const AviFileWriter&) = delete;
  AviFileWriter& operator=(const AviFileWriter&) = delete;

  static bool mpeg4EncoderAvailable();

  // Takes the file and writes the header. On failure returns false with `error()` set; the
  // file is then released again.
  bool open(std::unique_ptr<RecordingFile> file, const AviFileFormat& format,
            qint64 startTime100ns);

  // Encodes `frame` (BGR888 or RGB32, scaled when its size differs). A frame that falls on the
  // same time slot as the previous one is skipped. Returns false on a write or encoder error.
  // `source`, the decoder's picture of the same frame, is encoded instead when it already has
  // the encoder's pixel format and the file's size (no conversion); otherwise it is ignored.
  bool writeVideo(const QImage& frame, qint64 time100ns, const AVFrame* source = nullptr);
  // Interleaved 16-bit samples placed at `time100ns`; blocks in another format than the file's
  // sound stream are left out.
  bool writeAudio(const qint16* samples, int frameCount, int channels, int sampleRate,
                  qint64 time100ns);

  // Pushes buffered bytes to the file (and to the disk when `toDisk`), so that a killed process
  // leaves everything up to now.
  bool flush(bool toDisk);

  // Completes the file: encoder drained, index and header sizes written. After a write error it
  // seals what reached the disk instead. Returns false when the file could not be made whole.
  bool finish();

  bool isOpen() const;
  QString path() const;
  QString error() const;
  int writeErrno() const;     // errno of the failed write (ENOSPC for a full disk), else 0
  qint64 framesWritten() const;   // video time slots in the file, repeats included
  qint64 durationMs() const;

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace qv
