#!/usr/bin/env bash
# Headless detection cost of one camera (decode + motion detector, no view) against its floor,
# plain ffmpeg decoding the same stream, in the same invocation; each row is the median of REPS
# alternating runs (CPU time of the process, % of one core over the run):
#   640x480 15 fps MJPEG: engine HTTP client (TurboJPEG) and engine FFmpeg path
#   1280x720 15 fps H.264 over RTSP, also against ffmpeg decoding and converting to 32-bit RGB,
#   and the engine with its motion detector off against that (what the detector itself costs)
# Usage: bench/engine/run_detect_bench.sh [build-dir] [seconds (at least 12)] [reps]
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
# The engine reads it without buffering or pacing, as fast as it arrives.
RTSP_ENGINE="$RTSP>buffer=0>lowdelay=1>vidsync=0"

# Each run prints "whole steady": the process's CPU seconds over the whole run, and over the
# steady part from WARM seconds after the start to 2 s before the end (process start-up, and
# for the engine Qt's, left out), read from /proc.
WARM=5
STEADY_S=$((SECONDS_RUN - WARM - 2))
[ "$STEADY_S" -ge 5 ] || { echo "runs of at least $((WARM + 7)) s are needed" >&2; exit 2; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
measure() {  # command...
  /usr/bin/time -f "%U %S" -o "$WORK/time" "$@" > "$WORK/run.out" 2>/dev/null &
  local timer=$! child="" a b
  for _ in $(seq 1 50); do
    child=$(pgrep -P "$timer" | head -n 1 || true)
    [ -n "$child" ] && break
    sleep 0.1
  done
  sleep "$WARM"; a=$(ticks "$child")
  sleep "$STEADY_S"; b=$(ticks "$child")
  wait "$timer" || true
  awk -v a="$a" -v b="$b" -v hz="$(getconf CLK_TCK)" '{printf "%.3f %.3f", $1 + $2, (b - a) / hz}' "$WORK/time"
}
# ffmpeg decoding the stream for SECONDS_RUN.
ffmpeg_cpu() {  # url [input options...]
  local url="$1"; shift
  measure ffmpeg -hide_banner -loglevel error "$@" -i "$url" -t "$SECONDS_RUN" -f null -
}
# ffmpeg decoding and converting every picture to the engine's 32-bit RGB layout (what the
# detector reads): the floor with the colour conversion in it, for comparison.
ffmpeg_rgb_cpu() {  # url [input options...]
  local url="$1"; shift
  measure ffmpeg -hide_banner -loglevel error "$@" -i "$url" -t "$SECONDS_RUN" -pix_fmt bgra -f null -
}
# The engine (decode + detector) for SECONDS_RUN.
engine_cpu() {  # url [options...]
  local url="$1"; shift
  measure "$RUN" --url "$url" --seconds "$SECONDS_RUN" "$@"
  grep -q '^frames ' "$WORK/run.out" || { echo "engine run failed: $(cat "$WORK/run.out")" >&2; }
}
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
pct() { awk -v c="$1" -v s="$2" 'BEGIN {printf "%.2f", 100 * c / s}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2fx", a / b}'; }
row() {  # label floor-command engine-command
  local label="$1" floor="$2" engine="$3" fw=() fs=() ew=() es=() r
  for _ in $(seq 1 "$REPS"); do
    r=$(eval "$floor"); fw+=("${r% *}"); fs+=("${r#* }")
    r=$(eval "$engine"); ew+=("${r% *}"); es+=("${r#* }")
  done
  local a b c d
  a=$(echo "${fw[*]}" | median); b=$(echo "${ew[*]}" | median)
  c=$(echo "${fs[*]}" | median); d=$(echo "${es[*]}" | median)
  printf "%-30s %7s %7s %6s   %7s %7s %6s   (floor: %s / %s; engine: %s / %s)\n" "$label" \
    "$(pct "$a" "$SECONDS_RUN")" "$(pct "$b" "$SECONDS_RUN")" "$(ratio "$b" "$a")" \
    "$(pct "$c" "$STEADY_S")" "$(pct "$d" "$STEADY_S")" "$(ratio "$d" "$c")" \
    "${fw[*]}" "${fs[*]}" "${ew[*]}" "${es[*]}"
}
echo "CPU in % of one core, median of $REPS runs of $SECONDS_RUN s: whole processes, and the steady"
echo "part ($STEADY_S s from $WARM s after the start; start-up left out)"
printf "%-30s %7s %7s %6s   %7s %7s %6s\n" "stream / engine path" "ffmpeg" "engine" "ratio" \
  "ffmpeg" "engine" "ratio"
row "640x480 MJPEG, HTTP client" "ffmpeg_cpu '$MJPEG' -r 15" "engine_cpu '$MJPEG' --http-client"
row "640x480 MJPEG, FFmpeg path" "ffmpeg_cpu '$MJPEG' -r 15" "engine_cpu '$MJPEG'"
row "1280x720 H.264 RTSP" "ffmpeg_cpu '$RTSP' -rtsp_transport tcp" \
  "engine_cpu '$RTSP_ENGINE'"
row "  same, floor with RGB32" "ffmpeg_rgb_cpu '$RTSP' -rtsp_transport tcp" \
  "engine_cpu '$RTSP_ENGINE'"
row "  same, engine without detector" "ffmpeg_rgb_cpu '$RTSP' -rtsp_transport tcp" \
  "engine_cpu '$RTSP_ENGINE' --no-detect"
