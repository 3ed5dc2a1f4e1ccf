#!/bin/sh
# Scale run of the real program on MJPEG fixture cameras (640x480, 10 fps each): memory per added
# camera (1, 2, 4, 8, 16 cameras), then 16 and 32 cameras headless (CPU, RSS, threads, frames
# read per camera, alert latency against a box shown by one camera and by all, next to plain
# ffmpeg decoding the same streams), and 16 cameras painted in a 4x4 grid under Xvfb.
# Unattended, about 12 minutes; --quick is a two-minute smoke with 4 and 8 cameras.
#
#   bench/scale/run_scale.sh [build-dir] [--quick] [--no-gui] [--out DIR] [--cameras MAIN BIG]
#
# Needs the targets quorvex and qv_bench_cams built in build-dir (default: build), Debian's
# /usr/bin/python3 with PIL, ffmpeg and Xvfb. Prints one table; logs and the window picture stay
# in the work folder it names. Every process it starts is ended on exit.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../../build"
case "${1:-}" in
  ""|--*) ;;
  *) build=$1; shift ;;
esac
exec /usr/bin/python3 "$here/scale.py" --build "$(cd "$build" && pwd)" "$@"
