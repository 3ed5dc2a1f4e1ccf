#!/usr/bin/env bash
# End-to-end cost of one camera, against ffmpeg decoding the same stream:
#   640x480 15 fps MJPEG over HTTP and 1280x720 15 fps H.264 over RTSP, each
#   ffmpeg -i URL -f null -  |  engine (decode + motion detector, no view)
#   |  engine + a live view painted at every frame, the picture scaled on the GUI thread at each
#      paint ("GUI scale", how views painted before)  |  the same view served by the frame
#      thread's scaling ("frame thread", how CameraView paints now)
# CPU is the process's user + system time; each row is the median of REPS runs; "x no-view" is
# the row's CPU over the engine's no-view CPU of the same stream.
# Usage: bench/engine/run_engine_bench.sh [build-dir] [seconds] [reps]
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
  -t $((SECONDS_RUN + 15)) -c:v libx264 -preset ultrafast -g 15 -pix_fmt yuv420p "$WORK/hd.mp4"
"$PY" "$ROOT/tests/fixtures/rtsp_server.py" "hd=$WORK/hd.mp4" > "$WORK/rtsp.out" 2>&1 &
PIDS+=($!)
RTSP_PORT=$(wait_port "$WORK/rtsp.out")

median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)]}'; }

# One engine or ffmpeg run: prints "cpu frames" (frames "-" for ffmpeg).
one_ffmpeg() {  # url [input options...]
  local url="$1"; shift
  /usr/bin/time -f "%U %S" -o "$WORK/time" \
    ffmpeg -hide_banner -loglevel error "$@" -i "$url" -t "$SECONDS_RUN" -f null - || true
  awk '{printf "%.2f -\n", $1 + $2}' "$WORK/time"
}
one_engine() {  # engine arguments...
  local out
  out="$("$RUN" --seconds "$SECONDS_RUN" "$@" 2>>"$WORK/engine.err" || true)"
  echo "$out" >> "$WORK/engine.log"
  awk '{for (i = 1; i < NF; ++i) { if ($i == "cpu_s") c = $(i + 1); if ($i == "frames") f = $(i + 1) }}
       END {printf "%s %s\n", c, f}' <<< "$out"
}

BASE=""
row() {  # label kind args...   (kind: ffmpeg | base | view)
  local label="$1" kind="$2"; shift 2
  local cpus=() frames=() r line
  for r in $(seq 1 "$REPS"); do
    if [ "$kind" = ffmpeg ]; then line="$(one_ffmpeg "$@")"; else line="$(one_engine "$@")"; fi
    cpus+=("${line%% *}")
    frames+=("${line##* }")
  done
  local cpu fr ratio="-"
  cpu="$(printf '%s\n' "${cpus[@]}" | median)"
  fr="$(printf '%s\n' "${frames[@]}" | sort | tail -n 1)"
  [ "$kind" = base ] && BASE="$cpu"
  if [ "$kind" != ffmpeg ] && [ -n "$BASE" ]; then ratio="$(awk -v a="$cpu" -v b="$BASE" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')"; fi
  printf '%-16s %-36s %8s %8s %10s   (%s)\n' "$STREAM" "$label" "$cpu" "$fr" "$ratio" "${cpus[*]}"
}

MJPEG="http://127.0.0.1:$HTTP_PORT/video.mjpg"
RTSP="rtsp://127.0.0.1:$RTSP_PORT/hd"
RTSP_ENGINE="$RTSP>buffer=0>lowdelay=1>vidsync=0"
echo "$SECONDS_RUN s per run, median of $REPS runs; CPU = user + system seconds of the process"
printf '%-16s %-36s %8s %8s %10s   %s\n' stream row cpu_s frames "x no-view" "(runs)"

STREAM="640x480 MJPEG"; BASE=""
# The stream announces no rate: without -r ffmpeg assumes 25 fps, and -t would cover 1.7x the frames.
row "ffmpeg -f null" ffmpeg "$MJPEG" -r 15
row "engine, detector, no view" base --url "$MJPEG" --http-client
# Its own size, and a cell of a 4 x 4 grid in a 1280 x 1024 window.
for size in 640x480 316x236; do
  row "view $size, GUI scale (before)" view --url "$MJPEG" --http-client --paint --view-size "$size" --gui-scale
  row "view $size, frame thread (now)" view --url "$MJPEG" --http-client --paint --view-size "$size"
done

STREAM="1280x720 H.264"; BASE=""
row "ffmpeg -f null" ffmpeg "$RTSP" -rtsp_transport tcp
row "engine, detector, no view" base --url "$RTSP_ENGINE"
for size in 1280x720 640x360; do
  row "view $size, GUI scale (before)" view --url "$RTSP_ENGINE" --paint --view-size "$size" --gui-scale
  row "view $size, frame thread (now)" view --url "$RTSP_ENGINE" --paint --view-size "$size"
done
if grep -q "lost:" "$WORK/engine.log"; then
  echo "some runs lost their stream:" >&2
  grep "lost:" "$WORK/engine.log" >&2
fi
