#!/usr/bin/env bash
# Resident memory per added 640x480 15 fps MJPEG camera (engine + motion detector), for the
# engine's HTTP client and for its FFmpeg path, and whether it grows with all cameras running.
# Usage: bench/engine/run_memory_bench.sh [build-dir] [cameras] [hold-seconds]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
CAMERAS="${2:-8}"
HOLD="${3:-60}"
RUN="$BUILD/bench/engine/qv_engine_memory"
PY=/usr/bin/python3
WORK="$(mktemp -d)"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

"$PY" "$ROOT/tests/fixtures/stream_server.py" --size 640x480 --fps 15 --scene box > "$WORK/http.out" 2>&1 &
PIDS+=($!)
for _ in $(seq 1 100); do grep -q '^PORT ' "$WORK/http.out" 2>/dev/null && break; sleep 0.1; done
PORT=$(awk '/^PORT /{print $2; exit}' "$WORK/http.out")
[ -n "$PORT" ] || { echo "fixture did not start: $(cat "$WORK/http.out")" >&2; exit 1; }
MJPEG="http://127.0.0.1:$PORT/video.mjpg"

echo "== $CAMERAS x 640x480 15 fps MJPEG, engine HTTP client"
"$RUN" --url "$MJPEG" --cameras "$CAMERAS" --hold "$HOLD" --http-client
echo "== $CAMERAS x 640x480 15 fps MJPEG, engine FFmpeg path"
"$RUN" --url "$MJPEG" --cameras "$CAMERAS" --hold "$HOLD"
