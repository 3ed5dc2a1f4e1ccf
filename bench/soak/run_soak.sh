#!/usr/bin/env bash
# Soak run of the headless program, unattended: 4 MJPEG fixture cameras (640x480, 10 fps, motion
# on and off), recording on motion, snapshots and alert e-mail to the SMTP fixture; each stream
# drops for 20-90 s every few minutes, the mail server goes away for 5 minutes once; VmRSS, open
# descriptors, threads and CPU are sampled every 10 s; at the end one SIGTERM. Prints a verdict
# table: resources flat after warm-up, clean shutdown in time, every AVI playable to its end and
# sealed, every alert e-mail sent or logged as failed, every camera back after its drops.
# --minutes 5 is a smoke run (drops and the mail outage scaled down; shorter runs are too short
# for the flat checks). Everything stays in --out (default a new /tmp/qv-soak.*): program.log,
# samples.csv, schedule.txt, alerts.txt, recordings.txt. Exit code 0 when every check passes.
# Not part of ctest.
# Usage: bench/soak/run_soak.sh [build-dir] [--minutes 60] [--seed N] [--out DIR]
# Needs quorvex and qv_bench_cams built in build-dir, ffmpeg/ffprobe, python3 with PIL and aiosmtpd.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$ROOT/build"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then BUILD="$1"; shift; fi
BUILD="$(cd "$BUILD" && pwd)"
MINUTES=60 SEED=1 OUT=""
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) MINUTES="$2"; shift 2 ;;
    --seed) SEED="$2"; shift 2 ;;
    --out) OUT="$2"; shift 2 ;;
    *) echo "usage: $0 [build-dir] [--minutes 60] [--seed N] [--out DIR]" >&2; exit 2 ;;
  esac
done
[ -n "$OUT" ] || OUT="$(mktemp -d /tmp/qv-soak.XXXXXX)"
for tool in ffmpeg ffprobe; do command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }; done
/usr/bin/python3 -c 'import PIL, aiosmtpd' || { echo "python3 needs PIL and aiosmtpd" >&2; exit 1; }
exec /usr/bin/python3 "$ROOT/bench/soak/soak.py" --build "$BUILD" --minutes "$MINUTES" --seed "$SEED" --out "$OUT"
