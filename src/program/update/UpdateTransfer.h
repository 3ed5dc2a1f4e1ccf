#pragma once
// The two transfers of the update check, blocking, for a worker thread: the update page and the
// download. Only https with the peer's certificate verified, redirections only to https, every
// size and time bounded; the download lands under its final name only when its SHA-256 matches.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

namespace qv {

struct UpdateTransferOptions {
  // Trust this CA file instead of the system's (tests with their own CA). Verification itself
  // is never switched off.
  QString caFile;
  int connectTimeoutMs = 15000;
  int pageTimeoutMs = 30000;
  int downloadTimeoutMs = 30 * 60 * 1000;
  // A transfer slower than 1 byte/s for this long has stalled.
  int stallSeconds = 30;
  qint64 maxDownloadBytes = qint64(512) * 1024 * 1024;
  int maxRedirects = 5;
};

enum class TransferOutcome { Ok, Failed, Cancelled, TooLarge, HashMismatch };

struct PageResult {
  TransferOutcome outcome = TransferOutcome::Failed;
  QByteArray body;
};

// GET `url` (https only); the body of a 2xx answer up to kMaxUpdatePageBytes.
PageResult fetchUpdatePage(const QString& url, const UpdateTransferOptions& options,
                           const std::atomic<bool>& cancel);

// Downloads `url` (https only) into `targetPath`, which appears (replacing an older file) only
// when the whole body arrived and its SHA-256 equals `sha256Hex`; otherwise nothing is left
// behind. `progress` gets (total or 0 when unknown, received) on the calling thread.
TransferOutcome downloadVerified(const QString& url, const QString& targetPath,
                                 const QString& sha256Hex, const UpdateTransferOptions& options,
                                 const std::atomic<bool>& cancel,
                                 const std::function<void(qint64, qint64)>& progress);

}  // namespace qv
