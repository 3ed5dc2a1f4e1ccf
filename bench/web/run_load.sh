#!/usr/bin/env bash
# Load test of the web site: the headless program with one camera on the MJPEG fixture
# (640x480, 15 fps), first SECONDS_RUN seconds without web clients, then the same time with
# CLIENTS concurrent wrk connections fetching /frame.jpg. Reports wrk's requests/s, latency
# percentiles and errors, and the camera's received frame rate in both phases (read from the
# program's QUORVEX_FRAME_RATE_LOG). HTTPS=1 turns the site's HTTPS on (its self-signed
# certificate). Not part of ctest.
# Usage: bench/web/run_load.sh [build-dir] [seconds] [clients]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
SECONDS_RUN="${2:-30}"
CLIENTS="${3:-50}"
PY=/usr/bin/python3
SETUP="$BUILD/bench/web/qv_web_bench_setup"
PROGRAM="$BUILD/quorvex"
FPS=15
WORK="$(mktemp -d)"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
for tool in wrk curl; do command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }; done
[ -x "$SETUP" ] && [ -x "$PROGRAM" ] || { echo "build quorvex and qv_web_bench_setup in $BUILD first" >&2; exit 1; }

wait_port() {  # file
  for _ in $(seq 1 100); do
    if grep -q '^PORT ' "$1" 2>/dev/null; then awk '/^PORT /{print $2; exit}' "$1"; return 0; fi
    sleep 0.1
  done
  echo "fixture did not start: $(cat "$1")" >&2
  return 1
}
free_port() { "$PY" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

"$PY" "$ROOT/tests/fixtures/stream_server.py" --size 640x480 --fps "$FPS" --scene box > "$WORK/fixture.out" 2>&1 &
PIDS+=($!)
STREAM_PORT=$(wait_port "$WORK/fixture.out")
WEB_PORT=$(free_port)
mkdir -p "$WORK/data/Quorvex" "$WORK/out"
"$SETUP" "$WORK/data/Quorvex" "$WORK/bench.cams" "$WEB_PORT" "$STREAM_PORT" "$WORK/out" \
  ${HTTPS:+--https "$WORK/config"}
SCHEME=http
[ "${HTTPS:-}" = 1 ] && SCHEME=https

RATES="$WORK/rates.log"
XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORM=offscreen \
  QUORVEX_FRAME_RATE_LOG="$RATES" "$PROGRAM" "$WORK/bench.cams" --headless > "$WORK/program.out" 2>&1 &
PIDS+=($!)
BASE="$SCHEME://127.0.0.1:$WEB_PORT"
for _ in $(seq 1 150); do curl -kfs "$BASE/test" >/dev/null 2>&1 && break; sleep 0.2; done
curl -kfs "$BASE/test" >/dev/null || { echo "program did not answer: $(cat "$WORK/program.out")" >&2; exit 1; }
AUTH="Authorization: Basic $(printf 'admin:benchpw' | base64)"
# One browser session shared by every wrk connection: its cookie names the camera /frame.jpg shows.
JAR="$WORK/cookies"
code=$(curl -ks -c "$JAR" -o /dev/null -w '%{http_code}' -H "$AUTH" "$BASE/camera?id=0")
COOKIE="Cookie: $(sed 's/^#HttpOnly_//' "$JAR" | awk '!/^#/ && NF >= 7 { print $6 "=" $7 }' | head -1)"
[ "$code" = 200 ] || { echo "login failed: $code" >&2; exit 1; }
# Let the camera connect and settle.
sleep 5

frames_now() { awk '$2 == 0 { last = $3 } END { print last + 0 }' "$RATES"; }
measure_rate() {  # seconds -> frames per second over the window
  local a b
  a=$(frames_now); sleep "$1"; b=$(frames_now)
  awk -v a="$a" -v b="$b" -v s="$1" 'BEGIN { printf "%.2f", (b - a) / s }'
}

echo "== camera 640x480 ${FPS} fps MJPEG; ${SECONDS_RUN} s per phase; $CLIENTS clients; $SCHEME"
BASE_RATE=$(measure_rate "$SECONDS_RUN")
echo "camera frame rate without web clients: $BASE_RATE fps"

wrk -t2 -c"$CLIENTS" -d"${SECONDS_RUN}s" --timeout 5s --latency -H "$AUTH" -H "$COOKIE" "$BASE/frame.jpg" > "$WORK/wrk.out" 2>&1 &
WRK=$!
sleep 1   # measure while all connections are open
LOAD_RATE=$(measure_rate $((SECONDS_RUN - 2)))
wait "$WRK" || true
echo "camera frame rate with $CLIENTS clients:    $LOAD_RATE fps"
awk -v a="$BASE_RATE" -v b="$LOAD_RATE" 'BEGIN { if (a > 0) printf "frame rate change: %+.1f %%\n", (b - a) / a * 100 }'
echo "-- wrk"
cat "$WORK/wrk.out"
# Any error or non-200 answer counts as a failed request.
if grep -Eq 'Non-2xx|Socket errors' "$WORK/wrk.out"; then
  echo "RESULT: failed requests" ; exit 1
fi
echo "RESULT: no failed request"
