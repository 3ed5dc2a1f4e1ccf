#!/usr/bin/env bash
# Long fuzz campaign over every target of a fuzz build (see scripts/test.sh for how one is made).
# Each target runs until it has done at least EXECS executions or had SECONDS_CAP CPU seconds, in
# chunks of CHUNK seconds, so the campaign can be stopped at any time and resumed later: the
# totals and the grown corpus live in the work folder. Crash inputs are copied into
# <work>/findings/<target>/. At the end (and with --report) a table is printed.
# Usage: bench/fuzz/run_campaign.sh <fuzz-build-dir> <work-dir> [--report | --curate]
#   env: EXECS (10000000), SECONDS_CAP (3600), CHUNK (300), ONLY (target name filter, regex)
# --curate merges each target's seeds and grown corpus down to the inputs that add coverage
# (at most CURATE_MAX_LEN bytes each, 4096) and adds them, smallest first, to the target's seed
# folder until it holds CURATE_MAX_KB (256) KB, so the curated corpus stays small.
# A fuzz build is made the way scripts/test.sh makes it:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#     -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_APP=OFF -DQV_BENCH=OFF && cmake --build build-fuzz --target qv_fuzzers
set -uo pipefail
build="$(cd "$1" && pwd)"; work="$2"; mode="${3:-run}"
EXECS="${EXECS:-10000000}"; SECONDS_CAP="${SECONDS_CAP:-3600}"; CHUNK="${CHUNK:-300}"; ONLY="${ONLY:-.}"
mkdir -p "$work"
state="$work/state.tsv"   # name execs seconds cov ft corpus_files crashes
touch "$state"

get() {  # name column
  awk -v n="$1" -v c="$2" '$1 == n { v = $c } END { print (v == "" ? 0 : v) }' "$state"
}
put() {  # name execs seconds cov ft files crashes
  grep -v -P "^\Q$1\E\t" "$state" > "$state.tmp" || true
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >> "$state.tmp"
  mv "$state.tmp" "$state"
}

report() {
  printf '%-28s %12s %8s %7s %8s %8s %8s\n' target executions seconds cov features corpus crashes
  sort "$state" | while IFS=$'\t' read -r n e s c f files k; do
    printf '%-28s %12s %8s %7s %8s %8s %8s\n' "$n" "$e" "$s" "$c" "$f" "$files" "$k"
  done
}

if [ "$mode" = "--report" ]; then report; exit 0; fi
[ -f "$build/fuzzers.txt" ] || { echo "no fuzzers.txt in $build" >&2; exit 1; }

if [ "$mode" = "--curate" ]; then
  max_len="${CURATE_MAX_LEN:-4096}"; budget_kb="${CURATE_MAX_KB:-256}"
  while read -r name exe seeds; do
    [ -n "$name" ] && [ -d "$seeds" ] && [ -d "$work/corpus/$name" ] || continue
    [[ "$name" =~ $ONLY ]] || continue
    merged="$(mktemp -d)"
    ASAN_OPTIONS=detect_leaks=0 "$exe" -merge=1 -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
      "$merged" "$seeds" "$work/corpus/$name" > "$work/$name.merge.log" 2>&1
    # The merge keeps one input per new piece of coverage; the smallest go first until the
    # folder reaches its byte budget. libFuzzer names them by SHA-1, so kept seeds are skipped.
    added=0; budget=$((budget_kb * 1024))
    used=$(find "$seeds" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
    known="$(find "$seeds" -type f -exec sha1sum {} + | cut -d' ' -f1)"
    while read -r size f; do
      grep -qx "$(basename "$f")" <<< "$known" && continue
      [ $((used + size)) -le "$budget" ] || break
      cp "$f" "$seeds/"; added=$((added + 1)); used=$((used + size))
    done < <(find "$merged" -type f -printf '%s %p\n' | sort -n)
    echo "$name: $(find "$merged" -type f | wc -l) inputs cover what the campaign found; $added new kept in $seeds"
    rm -rf "$merged"
  done < "$build/fuzzers.txt"
  exit 0
fi

while read -r name exe seeds; do
  [ -n "$name" ] || continue
  [[ "$name" =~ $ONLY ]] || continue
  corpus="$work/corpus/$name"; found="$work/findings/$name"; mkdir -p "$corpus" "$found"
  while :; do
    e=$(get "$name" 2); s=$(get "$name" 3); k=$(get "$name" 7)
    if [ "$e" -ge "$EXECS" ] || [ "$s" -ge "$SECONDS_CAP" ]; then break; fi
    left_s=$((SECONDS_CAP - s)); chunk=$((left_s < CHUNK ? left_s : CHUNK))
    left_e=$((EXECS - e))
    dirs=("$corpus"); [ -d "$seeds" ] && dirs+=("$seeds")
    log="$work/$name.log"
    echo "-- $name: $e executions, $s s so far; next chunk $chunk s"
    # A target's time is the CPU time its fuzzer got, not the wall clock: a chunk that shared the
    # cores with other work, or was paused (SIGSTOP) while something was measured, counts only
    # what it ran.
    ASAN_OPTIONS=detect_leaks=0 /usr/bin/time -f '%U %S' -o "$work/$name.time" \
      "$exe" -max_total_time="$chunk" -runs="$left_e" -timeout=10 \
      -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$found/" \
      "${dirs[@]}" > "$log" 2>&1
    rc=$?
    spent=$(awk 'NF == 2 && $1 ~ /^[0-9.]+$/ { v = $1 + $2 } END { printf "%d", v + 0.5 }' "$work/$name.time")
    done_e=$(awk -F': ' '/stat::number_of_executed_units/ { v = $2 } END { print v + 0 }' "$log")
    if [ "$done_e" -eq 0 ]; then   # killed or crashed before final stats: count the last progress line
      done_e=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#'); done_e=${done_e:-0}
    fi
    cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1 | awk '{print $2}'); cov=${cov:-$(get "$name" 4)}
    ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -n 1 | awk '{print $2}'); ft=${ft:-$(get "$name" 5)}
    files=$(find "$corpus" -type f | wc -l)
    if [ "$rc" -ne 0 ] && grep -q '^SUMMARY: libFuzzer: timeout' "$log"; then
      # libFuzzer times a unit by the wall clock, so a machine that was busy or paused (SIGSTOP
      # while measuring something else) shows up as a timeout. Only one that repeats counts.
      unit=$(grep -oE 'Test unit written to .*' "$log" | tail -n 1 | awk '{print $NF}')
      if [ -f "$unit" ] && ASAN_OPTIONS=detect_leaks=0 timeout 60 "$exe" -timeout=10 \
           -rss_limit_mb=2048 "$unit" > /dev/null 2>&1; then
        echo "-- $name: the timeout did not repeat when run again; not a finding"
        mv "$unit" "$found/unrepeated-$(basename "$unit")"; rc=0
      fi
    fi
    if [ "$rc" -ne 0 ]; then
      k=$((k + 1)); cp "$log" "$found/crash-$(date +%s).log"
      echo "FINDING in $name (exit $rc); inputs in $found"; tail -n 30 "$log"
    fi
    put "$name" $((e + done_e)) $((s + spent)) "$cov" "$ft" "$files" "$k"
  done
done < "$build/fuzzers.txt"
report
