#pragma once
// The MPEG-4 quantiser new recordings are made with, chosen by the person ("Configure Codec...")
// and kept in the per-user configuration file. One value for the whole program: every camera's
// next file picks it up; a file being written keeps the quantiser it was opened with.
namespace qv {

class UserRegistry;

constexpr int kMinVideoQuality = 2;   // best picture, largest files
constexpr int kMaxVideoQuality = 31;  // smallest files
// The coarsest quantiser that still keeps SSIM >= 0.95 against the source on both reference
// streams (640x480 MJPEG, 1280x720 H.264): about 10 GB a day for one 1280x720 camera recording
// all the time, against 38 GB at 5. bench/recording/quality_table.sh makes the table.
constexpr int kDefaultVideoQuality = 16;

// Any thread. Values outside kMinVideoQuality..kMaxVideoQuality are clamped.
void setRecordingVideoQuality(int quantiser);
int recordingVideoQuality();

// The per-user stored value ("mpeg4_quantiser" in the user's configuration file); the default
// when none or a bad one is stored.
int storedVideoQuality(const UserRegistry& registry);
// Start-up: makes the stored value the one recordings use, and returns it.
int loadRecordingVideoQuality(const UserRegistry& registry);
// Stores the value and, only when that worked, makes recordings use it.
bool storeRecordingVideoQuality(UserRegistry& registry, int quantiser);

}  // namespace qv
