#!/usr/bin/env bash
# Headless detection cost of one camera (decode + motion detector, no view) against its floor,
# plain ffmpeg decoding the same stream, in the same invocation; each row is the median of REPS
# alternating runs (CPU time of the process, % of one core over the run):
#   640x480 15 fps MJPEG: engine HTTP client (TurboJPEG) and engine FFmpeg path
#   1280x720 15 fps H.264 over RTSP
# Usage: bench/engine/run_detect_bench.sh [build-dir] [seconds] [reps]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
SECONDS_RUN="${2:-20}"
REPS="${3:-3}"
RUN="$BUILD/bench/engine/qv_engine_run"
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

wait_port() {  # file
  for _ in $(seq 1 100); do
    if grep -q '^PORT ' "$1" 2>/dev/null; then awk '/^PORT /{print $2; exit}' "$1"; return 0; fi
    sleep 0.1
  done
  echo "fixture did not start: $(cat "$1")" >&2
  return 1
}

"$PY" "$ROOT/tests/fixtures/stream_server.py" --size 640x480 --fps 15 --scene box > "$WORK/http.out" 2>&1 &
PIDS+=($!)
HTTP_PORT=$(wait_port "$WORK/http.out")
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=15" \
  -t $((SECONDS_RUN * REPS * 2 + 30)) -c:v libx264 -preset ultrafast -g 15 -pix_fmt yuv420p "$WORK/hd.mp4"
"$PY" "$ROOT/tests/fixtures/rtsp_server.py" "hd=$WORK/hd.mp4" > "$WORK/rtsp.out" 2>&1 &
PIDS+=($!)
RTSP_PORT=$(wait_port "$WORK/rtsp.out")
MJPEG="http://127.0.0.1:$HTTP_PORT/video.mjpg"
RTSP="rtsp://127.0.0.1:$RTSP_PORT/hd"

# CPU seconds of a whole ffmpeg process decoding the stream for SECONDS_RUN.
ffmpeg_cpu() {  # url [input options...]
  local url="$1"; shift
  /usr/bin/time -f "%U %S" -o "$WORK/time" \
    ffmpeg -hide_banner -loglevel error "$@" -i "$url" -t "$SECONDS_RUN" -f null - >/dev/null 2>&1 || true
  awk '{printf "%.3f", $1 + $2}' "$WORK/time"
}
# CPU seconds of a whole engine process (decode + detector) for SECONDS_RUN.
engine_cpu() {  # url [options...]
  local url="$1"; shift
  /usr/bin/time -f "%U %S" -o "$WORK/time" \
    "$RUN" --url "$url" --seconds "$SECONDS_RUN" "$@" > "$WORK/engine.out" 2>/dev/null || true
  grep -q '^frames ' "$WORK/engine.out" || { echo "engine run failed: $(cat "$WORK/engine.out")" >&2; }
  awk '{printf "%.3f", $1 + $2}' "$WORK/time"
}
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
pct() { awk -v c="$1" -v s="$SECONDS_RUN" 'BEGIN {printf "%.2f", 100 * c / s}'; }

row() {  # label floor-command... -- engine-command...
  local label="$1" floor="$2" engine="$3" f=() e=()
  for _ in $(seq 1 "$REPS"); do
    f+=("$(eval "$floor")")
    e+=("$(eval "$engine")")
  done
  local fm em
  fm=$(echo "${f[*]}" | median)
  em=$(echo "${e[*]}" | median)
  printf "%-34s %8s %8s %7s   (floor runs: %s; engine runs: %s)\n" "$label" "$(pct "$fm")" "$(pct "$em")" \
    "$(awk -v a="$em" -v b="$fm" 'BEGIN {printf "%.2fx", a / b}')" "${f[*]}" "${e[*]}"
}

echo "CPU in % of one core, median of $REPS runs of $SECONDS_RUN s (whole processes)"
printf "%-34s %8s %8s %7s\n" "stream / engine path" "ffmpeg" "engine" "ratio"
row "640x480 MJPEG, HTTP client" "ffmpeg_cpu '$MJPEG' -r 15" "engine_cpu '$MJPEG' --http-client"
row "640x480 MJPEG, FFmpeg path" "ffmpeg_cpu '$MJPEG' -r 15" "engine_cpu '$MJPEG'"
row "1280x720 H.264 RTSP" "ffmpeg_cpu '$RTSP' -rtsp_transport tcp" \
  "engine_cpu '$RTSP>buffer=0>lowdelay=1>vidsync=0'"
