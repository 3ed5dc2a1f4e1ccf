#!/usr/bin/env bash
# Picture quality against file size of the recorder's MPEG-4 quantiser, for the two test streams:
#   640x480 15 fps MJPEG (the fixture camera's moving-box scene, captured as the camera sent it)
#   1280x720 15 fps H.264 (ffmpeg testsrc2)
# Each source is recorded with Quorvex's own recorder (qv_recording_run --encode: every source
# frame in one time slot, so the recording lines up frame for frame with the source), then
# compared with ffmpeg's ssim filter against the decoded source.
# Usage: bench/recording/quality_table.sh [build-dir] [seconds] [quantisers...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
SECONDS_RUN="${2:-20}"
shift 2 2>/dev/null || shift $#
QUANTISERS=("$@")
[ ${#QUANTISERS[@]} -gt 0 ] || QUANTISERS=(2 3 4 5 6 8 10 12 16)
RUN="$BUILD/bench/recording/qv_recording_run"
PY=/usr/bin/python3
FPS=15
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

# The camera's own JPEGs, unchanged (-c copy), as a raw MJPEG file.
"$PY" "$ROOT/tests/fixtures/stream_server.py" --size 640x480 --fps $FPS --scene box > "$WORK/http.out" 2>&1 &
PIDS+=($!)
HTTP_PORT=$(wait_port "$WORK/http.out")
ffmpeg -hide_banner -loglevel error -y -i "http://127.0.0.1:$HTTP_PORT/video.mjpg" \
  -frames:v $((SECONDS_RUN * FPS)) -c:v copy -f mjpeg "$WORK/box.mjpeg"
kill "${PIDS[0]}" 2>/dev/null || true

ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=$FPS" \
  -t "$SECONDS_RUN" -c:v libx264 -preset ultrafast -g $FPS -pix_fmt yuv420p "$WORK/hd.mp4"

# SSIM (all planes) of the recording against the source, frame n against frame n.
ssim() {  # recording source [source input options...]
  local rec="$1" src="$2"; shift 2
  ffmpeg -hide_banner -nostats -i "$rec" "$@" -i "$src" -lavfi \
    "[0:v]setpts=N/($FPS*TB),format=yuv420p[a];[1:v]setpts=N/($FPS*TB),format=yuv420p[b];[a][b]ssim" \
    -f null - 2>&1 | sed -n 's/.*SSIM .*All:\([0-9.]*\).*/\1/p' | tail -1
}

frames_of() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$1"
}

declare -A SSIM KBIT
table() {  # name source fps-option source-input-options...
  local name="$1" src="$2"; shift 2
  local srcFrames
  srcFrames=$(frames_of "$src")
  printf '\n== %s (%s frames, %s fps)\n' "$name" "$srcFrames" "$FPS"
  printf '%4s %10s %8s %8s\n' q kbit/s SSIM GB/day
  for q in "${QUANTISERS[@]}"; do
    rm -rf "$WORK/out"
    local file frames kbit s gb
    file=$("$RUN" --encode "$src" --fps $FPS --quality "$q" --out "$WORK/out" 2>/dev/null |
           awk '/^file /{print $2}')
    frames=$(frames_of "$file")
    if [ "$frames" != "$srcFrames" ]; then
      echo "q=$q: recording has $frames frames, source $srcFrames" >&2
      exit 1
    fi
    kbit=$(awk -v b="$(stat -c %s "$file")" -v n="$frames" -v f=$FPS 'BEGIN{printf "%.0f", b*8/1000/(n/f)}')
    s=$(ssim "$file" "$src" "$@")
    gb=$(awk -v k="$kbit" 'BEGIN{printf "%.1f", k*1000/8*86400/1e9}')
    SSIM[$name,$q]=$s
    KBIT[$name,$q]=$kbit
    printf '%4s %10s %8s %8s\n' "$q" "$kbit" "$s" "$gb"
  done
}

table mjpeg "$WORK/box.mjpeg" -f mjpeg -framerate $FPS
table h264 "$WORK/hd.mp4"

# Among the quantisers that keep SSIM >= 0.95 on both streams: the largest, and the one with the
# lowest bit rate (the sum over both streams; the two differ when a coarser quantiser makes a
# scene's P-frames larger, which happens on still backgrounds).
best=""
cheapest=""
for q in "${QUANTISERS[@]}"; do
  if awk -v a="${SSIM[mjpeg,$q]}" -v b="${SSIM[h264,$q]}" 'BEGIN{exit !(a >= 0.95 && b >= 0.95)}'; then
    best=$q
    if [ -z "$cheapest" ] || [ $((KBIT[mjpeg,$q] + KBIT[h264,$q])) -lt $((KBIT[mjpeg,$cheapest] + KBIT[h264,$cheapest])) ]; then
      cheapest=$q
    fi
  fi
done
echo
gbday() { awk -v k="$1" 'BEGIN{printf "%.1f", k*1000/8*86400/1e9}'; }
if [ -z "$best" ]; then
  echo "no quantiser keeps SSIM >= 0.95 on both streams"
else
  for pick in "largest quantiser:$best" "lowest bit rate:$cheapest"; do
    q=${pick#*:}
    printf 'SSIM >= 0.95 on both, %s q=%s: %s GB/day (640x480 MJPEG), %s GB/day (1280x720 H.264) per camera\n' \
      "${pick%%:*}" "$q" "$(gbday "${KBIT[mjpeg,$q]}")" "$(gbday "${KBIT[h264,$q]}")"
  done
fi
