#!/usr/bin/env bash
# run.sh never fails silently: a failed step says which it was and shows its output, and
# a failure while Wine is being started stops the display it had started.
#   runsh_test.sh ROOT
set -u
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# A step whose command fails: exit code 1, its name and its output on stderr.
out=$(cd "$work" && bash -c "source '$root/run.sh'; BUILD='$work'; step a-step sh -c 'echo what it said; exit 3'" 2>&1)
code=$?
[ "$code" = 1 ] || fail "a failed step ended with $code, not 1"
case $out in *'step "a-step" failed'*) ;; *) fail "the failed step is not named: $out" ;; esac
case $out in *'what it said'*) ;; *) fail "the failed step's output is not shown: $out" ;; esac

# start_wine with a wineserver that cannot start: the script ends, and the Xvfb it
# started is gone with it.
mkdir -p "$work/bin" "$work/prefix/drive_c/windows/syswow64"
touch "$work/prefix/system.reg" "$work/prefix/drive_c/windows/syswow64/kernel32.dll"
printf '#!/bin/sh\necho "wineserver: cannot start" >&2\nexit 2\n' >"$work/bin/wineserver"
chmod +x "$work/bin/wineserver"
out=$(PATH="$work/bin:$PATH" bash -c "source '$root/run.sh'; BUILD='$work'; WINEPREFIX='$work/prefix'; start_wine" 2>&1)
code=$?
[ "$code" != 0 ] || fail "a wineserver that cannot start was not a failure"
display=$(head -n 1 "$work/xvfb.display" 2>/dev/null)
if [ -z "$display" ]; then
  fail "no display was started: $out"
else
  # Xvfb takes a moment to go once told to.
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] || break; sleep 0.1; done
fi
if [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ]; then
  fail "Xvfb :$display still runs after the failure"
  pkill -f "Xvfb :$display" 2>/dev/null
fi

[ "$failures" = 0 ] && echo "run.sh: 2 checks passed"
exit "$failures"
