#include "engine/recording/VideoQuality.h"

#include <QtGlobal>
#include <atomic>

#include "platform/UserRegistry.h"

namespace qv {

namespace {
std::atomic<int> g_quality{kDefaultVideoQuality};
}

void setRecordingVideoQuality(int quantiser) {
  g_quality.store(qBound(kMinVideoQuality, quantiser, kMaxVideoQuality));
}

int recordingVideoQuality() { return g_quality.load(); }

int storedVideoQuality(const UserRegistry& registry) {
  return registry.videoQuality(kDefaultVideoQuality, kMinVideoQuality, kMaxVideoQuality);
}

int loadRecordingVideoQuality(const UserRegistry& registry) {
  const int q = storedVideoQuality(registry);
  setRecordingVideoQuality(q);
  return q;
}

bool storeRecordingVideoQuality(UserRegistry& registry, int quantiser) {
  const int q = qBound(kMinVideoQuality, quantiser, kMaxVideoQuality);
  if (!registry.writeVideoQuality(q)) return false;
  setRecordingVideoQuality(q);
  return true;
}

}  // namespace qv
