#!/usr/bin/env bash
# What continuous recording of one camera costs, next to plain ffmpeg doing the same encode:
#   640x480 15 fps MJPEG over HTTP (fixture camera, moving box) and 1280x720 15 fps H.264 over
#   RTSP (ffmpeg testsrc2). For each stream, the median of N runs of
#     ffmpeg -i URL -c:v mpeg4 -vtag XVID -q:v Q -g FPS -bf 0 -intra_penalty 256 -threads 1 -f avi
#       (the recorder's encoder settings, see AviFileWriter: fixed quantiser, a key frame every
#       second, no B-frames, the intra penalty, one thread)
#     Quorvex: headless engine + motion detector + recorder (qv_recording_run)
#     Quorvex without the recorder, for the recorder's own share
# CPU is the process's CPU time (user + system) as % of one core over the run; kbit/s is the
# recorded file's size over its duration.
# Usage: bench/recording/run_recording_bench.sh [build-dir] [seconds] [runs] [quantiser]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
SECONDS_RUN="${2:-20}"
RUNS="${3:-2}"
RUN="$BUILD/bench/recording/qv_recording_run"
PY=/usr/bin/python3
FPS=15
# The program's default quantiser unless one is given.
Q="${4:-$(sed -n 's/.*kDefaultVideoQuality = \([0-9]*\);.*/\1/p' "$ROOT/src/engine/recording/VideoQuality.h")}"
WORK="$(mktemp -d)"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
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

"$PY" "$ROOT/tests/fixtures/stream_server.py" --size 640x480 --fps $FPS --scene box > "$WORK/http.out" 2>&1 &
PIDS+=($!)
HTTP_PORT=$(wait_port "$WORK/http.out")

ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=$FPS" \
  -t $((SECONDS_RUN + 15)) -c:v libx264 -preset ultrafast -g $FPS -pix_fmt yuv420p "$WORK/hd.mp4"
"$PY" "$ROOT/tests/fixtures/rtsp_server.py" "hd=$WORK/hd.mp4" > "$WORK/rtsp.out" 2>&1 &
PIDS+=($!)
RTSP_PORT=$(wait_port "$WORK/rtsp.out")

# "cpu_pct kbit_s" of one ffmpeg run.
ffmpeg_run() {  # url [input options...]
  local url="$1"; shift
  rm -f "$WORK/ffmpeg.avi"
  /usr/bin/time -f "%U %S" -o "$WORK/time" \
    ffmpeg -hide_banner -loglevel error -y "$@" -i "$url" -t "$SECONDS_RUN" \
      -c:v mpeg4 -vtag XVID -q:v "$Q" -g $FPS -bf 0 -intra_penalty 256 -threads 1 \
      -f avi "$WORK/ffmpeg.avi" || true
  local dur size
  dur=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$WORK/ffmpeg.avi" 2>/dev/null || echo 0)
  size=$(stat -c %s "$WORK/ffmpeg.avi" 2>/dev/null || echo 0)
  awk -v d="$dur" -v b="$size" -v s="$SECONDS_RUN" '{printf "%.1f %.0f", ($1 + $2) * 100 / s, (d > 0 ? b * 8 / 1000 / d : 0)}' "$WORK/time"
}

# "cpu_pct kbit_s" of one Quorvex run.
quorvex_run() {  # qv_recording_run options...
  "$RUN" --seconds "$SECONDS_RUN" --quality "$Q" --out "$WORK/rec" "$@" 2>/dev/null |
    awk -v s="$SECONDS_RUN" '/cpu_s/{for (i = 1; i < NF; ++i) { if ($i == "cpu_s") c = $(i + 1); if ($i == "kbit_s") k = $(i + 1) }
                             printf "%.1f %.0f", c * 100 / s, k}'
}

median() {  # values...: the median (mean of the middle two for an even count)
  printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {if (NR % 2) printf "%.1f", v[(NR + 1) / 2]; else printf "%.1f", (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

row() {  # label kind url [options...]
  local label="$1" kind="$2" url="$3"; shift 3
  local cpus=() kbits=() out
  for _ in $(seq 1 "$RUNS"); do
    case "$kind" in
      ffmpeg) out=$(ffmpeg_run "$url" "$@") ;;
      quorvex) out=$(quorvex_run --url "$url" "$@") ;;
    esac
    cpus+=("${out%% *}")
    kbits+=("${out##* }")
  done
  printf '  %-40s %8s %10s   (runs: %s)\n' "$label" "$(median "${cpus[@]}")" "$(median "${kbits[@]}")" "${cpus[*]}"
}

MJPEG="http://127.0.0.1:$HTTP_PORT/video.mjpg"
RTSP="rtsp://127.0.0.1:$RTSP_PORT/hd"
RTSP_ENGINE="$RTSP>buffer=0>lowdelay=1>vidsync=0"
echo "quantiser $Q, $SECONDS_RUN s per run, median of $RUNS; CPU in % of one core"
printf '  %-40s %8s %10s\n' "" "CPU %" "kbit/s"
echo "== 640x480 15 fps MJPEG (HTTP)"
# An MJPEG stream over HTTP has no frame rate of its own: ffmpeg would assume 25.
row "ffmpeg decode + mpeg4 encode (floor)" ffmpeg "$MJPEG" -r $FPS
row "Quorvex engine + detector + recorder" quorvex "$MJPEG" --http-client
row "Quorvex engine + detector" quorvex "$MJPEG" --http-client --no-record
echo "== 1280x720 15 fps H.264 (RTSP)"
row "ffmpeg decode + mpeg4 encode (floor)" ffmpeg "$RTSP" -rtsp_transport tcp
row "Quorvex engine + detector + recorder" quorvex "$RTSP_ENGINE"
row "Quorvex engine + detector" quorvex "$RTSP_ENGINE" --no-record
