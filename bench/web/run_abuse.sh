#!/usr/bin/env bash
# Abusive clients against the headless program's web site (one camera on the MJPEG fixture,
# recording by the site's own "Start Recording" command): COUNT_DRIP connections dripping a
# byte every 4 s while a normal client from 127.0.0.2 loads the page and 10 pictures, then
# COUNT_IDLE connections that send nothing (IDLE_SOURCES=N: from N addresses). Reports what
# bench/web/abuse.py measures: when the program cut the connections, the normal client's
# times, memory, descriptors and whether the recording file stayed open. HTTPS=1 turns the site's HTTPS on. Not part of ctest.
# Usage: bench/web/run_abuse.sh [build-dir] [seconds] [drip connections] [idle connections]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
SECONDS_RUN="${2:-30}"
COUNT_DRIP="${3:-500}"
COUNT_IDLE="${4:-2000}"
PY=/usr/bin/python3
SETUP="$BUILD/bench/web/qv_web_bench_setup"
PROGRAM="$BUILD/quorvex"
WORK="$(mktemp -d)"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
command -v curl >/dev/null || { echo "curl is missing" >&2; exit 1; }
[ -x "$SETUP" ] && [ -x "$PROGRAM" ] || { echo "build quorvex and qv_web_bench_setup in $BUILD first" >&2; exit 1; }
wait_port() {
  for _ in $(seq 1 100); do
    if grep -q '^PORT ' "$1" 2>/dev/null; then awk '/^PORT /{print $2; exit}' "$1"; return 0; fi
    sleep 0.1
  done
  echo "fixture did not start: $(cat "$1")" >&2
  return 1
}
free_port() { "$PY" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

"$PY" "$ROOT/tests/fixtures/stream_server.py" --size 640x480 --fps 15 --scene box > "$WORK/fixture.out" 2>&1 &
PIDS+=($!)
STREAM_PORT=$(wait_port "$WORK/fixture.out")
WEB_PORT=$(free_port)
mkdir -p "$WORK/data/Quorvex" "$WORK/out"
"$SETUP" "$WORK/data/Quorvex" "$WORK/bench.cams" "$WEB_PORT" "$STREAM_PORT" "$WORK/out" \
  ${HTTPS:+--https "$WORK/config"}
XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORM=offscreen \
  "$PROGRAM" "$WORK/bench.cams" --headless > "$WORK/program.out" 2>&1 &
PROGRAM_PID=$!
PIDS+=($PROGRAM_PID)
SCHEME=http
[ "${HTTPS:-0}" = 1 ] && SCHEME=https
export SCHEME
BASE="$SCHEME://127.0.0.1:$WEB_PORT"
for _ in $(seq 1 150); do curl -kfs "$BASE/test" >/dev/null 2>&1 && break; sleep 0.2; done
curl -kfs "$BASE/test" >/dev/null || { echo "program did not answer: $(cat "$WORK/program.out")" >&2; exit 1; }
AUTH="Authorization: Basic $(printf 'admin:benchpw' | base64)"
# A browser session: the cookie jar keeps the session, and the command is the page's own link
# (it carries the session's token).
JAR="$WORK/cookies"
curl -ks -c "$JAR" -b "$JAR" -o "$WORK/page.html" -H "$AUTH" "$BASE/camera?id=0"   # chooses the camera
sleep 4
LINK=$(grep -o 'href="/recording[^"]*"' "$WORK/page.html" | head -1 | sed 's/^href="//; s/"$//; s/&amp;/\&/g')
code=$(curl -ks -c "$JAR" -b "$JAR" -o "$WORK/page.html" -w '%{http_code}' -H "$AUTH" "$BASE$LINK")
grep -q "Stop Recording" "$WORK/page.html" || echo "warning: recording did not start ($code)"
sleep 3

echo "== dripping clients"
"$PY" "$ROOT/bench/web/abuse.py" drip "$WEB_PORT" "$PROGRAM_PID" "$SECONDS_RUN" "$COUNT_DRIP" "$AUTH" "$WORK/out"
sleep 2
echo "== idle connections"
"$PY" "$ROOT/bench/web/abuse.py" idle "$WEB_PORT" "$PROGRAM_PID" "$SECONDS_RUN" "$COUNT_IDLE" "$AUTH" "$WORK/out"
code=$(curl -ks -b "$JAR" -o /dev/null -w '%{http_code}' -m 5 -H "$AUTH" "$BASE/frame.jpg")
echo "a picture after the attacks: $code"
kill -0 "$PROGRAM_PID" && echo "the program is still running"
