#!/bin/sh
# Runs a command in a network namespace of its own: only the loopback interface, up, with a
# multicast route on it (the camera search multicasts). Whatever the command sends beyond this
# machine, DNS included, fails at once instead of leaving it. The test suite runs this way.
# As root it needs nothing more; otherwise it runs in a user namespace mapped to root.
set -eu
if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
  exit 2
fi
if [ "$(id -u)" -eq 0 ]; then userns=""; else userns="--map-root-user"; fi
# shellcheck disable=SC2086 # $userns is one option or nothing
exec unshare --net $userns -- sh -euc '
ip link set lo up
ip route add 224.0.0.0/4 dev lo src 127.0.0.1
exec "$@"' offline.sh "$@"
