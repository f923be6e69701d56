#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build/fuzz, replays every kept crash of fuzz/regressions/TARGET/, then fuzzes each
# target for SECONDS (default 10) from the seeds of fuzz/seeds/TARGET/ and the corpus it
# grew before (build/fuzz/corpus/TARGET/). A new crash is kept in build/fuzz/crashes/.
# Prints one line per target: "fuzz TARGET: N executions, ok" or "... FAILED".
#   fuzz/run-fuzz.sh [SECONDS [RUNS]]   CI: a short smoke run; by hand: long ones,
#                                       e.g. 3600 10000000: ten million executions
#                                       each, at most an hour each
# FUZZ_TARGETS="szdd unsqz" picks targets (runs of different targets may go in parallel).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build/fuzz
SECONDS_EACH=${1:-10}
RUNS_EACH=${2:--1}
TARGETS=${FUZZ_TARGETS:-journal setupinf szdd unsqz toolkit listreader manifest logrecords download}

# A build that fails says so in one line (the caller counts it), never silently.
mkdir -p "$BUILD"
if ! { [ -f "$BUILD/build.ninja" ] ||
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DLX_FUZZ=ON -DCMAKE_BUILD_TYPE=Release; } \
  >"$BUILD/build.log" 2>&1 || ! ninja -C "$BUILD" >>"$BUILD/build.log" 2>&1; then
  echo "fuzz build: FAILED (see build/fuzz/build.log)"
  exit 1
fi

failed=0
for t in $TARGETS; do
  bin=$BUILD/bin/fuzz_$t
  corpus=$BUILD/corpus/$t
  crashes=$BUILD/crashes/$t
  mkdir -p "$corpus" "$crashes"
  ok=1
  if [ -d "$ROOT/fuzz/regressions/$t" ]; then
    "$bin" "$ROOT/fuzz/regressions/$t"/* >"$BUILD/$t-regressions.log" 2>&1 || ok=0
  fi
  "$bin" -max_total_time="$SECONDS_EACH" -runs="$RUNS_EACH" -artifact_prefix="$crashes/" -print_final_stats=1 \
    "$corpus" "$ROOT/fuzz/seeds/$t" >"$BUILD/$t.log" 2>&1 || ok=0
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD/$t.log" | tail -n 1)
  if [ "$ok" = 1 ]; then
    echo "fuzz $t: ${runs:-0} executions, ok"
  else
    echo "fuzz $t: ${runs:-0} executions, FAILED (see build/fuzz/$t.log, build/fuzz/$t-regressions.log)"
    failed=$((failed + 1))
  fi
done
[ "$failed" -eq 0 ]
