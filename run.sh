#!/usr/bin/env bash
# One script for the whole project.
#   ./run.sh test    install what is missing, build both trees, run every test
#   ./run.sh demo    install, build, and run the demo installation
#   ./run.sh build   install and build only
#   ./run.sh ctest [ARGS]  build, then ctest ARGS on the Windows tree under Wine
#   ./run.sh bench   the benchmarks (not part of the tests)
#   ./run.sh screens the engine screenshots in docs/
set -euo pipefail

ROOT=$(cd "$(dirname "$0")" && pwd)
BUILD=$ROOT/build
JOBS=$(nproc)

# Debian packages the build and the tests need: for each Windows architecture the
# win32 thread-model compilers (the shipped programs) and the posix ones (the tests);
# fp-utils: chmcmd and chmls, which make and read the HTML Help file; locales: the
# sources of the locales the code-page tests give Wine.
PACKAGES=(cmake ninja-build g++ googletest libgtest-dev
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-win32 g++-mingw-w64-x86-64-win32
  gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix gcc-mingw-w64-i686-win32 g++-mingw-w64-i686-win32
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  zlib1g-dev libz-mingw-w64-dev wine wine64 wine32:i386 fonts-wine xvfb mscompress clang libclang-rt-14-dev mtools
  osslsigncode openssl xorriso fp-utils locales)

# The Windows trees: the disks' 32-bit x86 programs, and the x86-64 build.
WIN_TREES=(win-x86:i686 win:x86_64)
PROGRAMS=$BUILD/win-x86/bin

say() { printf '== %s\n' "$*"; }

# Runs one step of the script with its output in build/logs/NAME.log; a step that fails
# says which it was and shows the end of its output, and the script ends.
step() {
  local name=$1 log
  shift
  mkdir -p "$BUILD/logs"
  log=$BUILD/logs/$name.log
  if ! "$@" >"$log" 2>&1; then
    echo "run.sh: step \"$name\" failed ($*); the end of build/logs/$name.log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

install_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "missing Debian packages: ${missing[*]} (run as root, or install them)" >&2
    exit 1
  fi
  say "installing ${missing[*]}"
  # wine32 is of architecture i386.
  dpkg --print-foreign-architectures | grep -qx i386 || step dpkg-i386 dpkg --add-architecture i386
  step apt-update apt-get update -qq
  step apt-install env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_all() {
  say "building (host tree: build/host, Windows trees: build/win-x86, build/win)"
  # LX_PRODUCT=FILE: the product file MAIN and the programs are made from (every tree
  # configured again with it); else the trees keep theirs, the demo's at first.
  local product=()
  if [ -n "${LX_PRODUCT:-}" ]; then
    [ -f "$LX_PRODUCT" ] || { echo "run.sh: no product file $LX_PRODUCT" >&2; exit 1; }
    product=(-DLX_PRODUCT="$(realpath "$LX_PRODUCT")")
    say "the product file: $LX_PRODUCT"
  fi
  [ -f "$BUILD/host/build.ninja" ] && [ ${#product[@]} -eq 0 ] ||
    step cmake-host cmake -S "$ROOT" -B "$BUILD/host" -G Ninja -DCMAKE_BUILD_TYPE=Release "${product[@]}"
  step build-host ninja -C "$BUILD/host"
  local tree
  for tree in "${WIN_TREES[@]}"; do
    [ -f "$BUILD/${tree%%:*}/build.ninja" ] && [ ${#product[@]} -eq 0 ] ||
      step "cmake-${tree%%:*}" cmake -S "$ROOT" -B "$BUILD/${tree%%:*}" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DLX_ARCH="${tree#*:}" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" "${product[@]}"
    step "build-${tree%%:*}" ninja -C "$BUILD/${tree%%:*}"
  done
  echo "SETUP.EXE: $(stat -c %s "$BUILD/win-x86/bin/SETUP.EXE") bytes (x86), $(stat -c %s "$BUILD/win/bin/SETUP.EXE") bytes (x86-64), stripped"
}

# --- Wine: a private prefix, one display and one wineserver for the whole run ---

export WINEPREFIX=$BUILD/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
SMALL_DRIVE=$BUILD/smalldrive
READONLY_DRIVE=$BUILD/readonlydrive
XVFB_PID=

start_display() {
  # The demo shows its windows on the user's own display when there is one.
  if [ "${USE_OWN_DISPLAY:-}" = 1 ]; then return; fi
  local fifo=$BUILD/xvfb.display
  rm -f "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$fifo" ] && break
    sleep 0.1
  done
  [ -s "$fifo" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$fifo")"
}

# The copy tests' full-disk cases need a drive that fills up: a 64 KiB tmpfs as S:;
# the read-only cases a read-only one as R:. Mounting needs root; without it those
# cases skip. Their roots are 0755: a tmpfs root is 1777 by default, which Wine reads
# as "Everyone: Modify", and the engine installs into no folder others can change.
map_small_drive() {
  mkdir -p "$SMALL_DRIVE"
  if ! mountpoint -q "$SMALL_DRIVE"; then
    mount -t tmpfs -o size=64k,mode=0755 lexiloom-small "$SMALL_DRIVE" 2>/dev/null || return 0
  fi
  ln -sfn "$SMALL_DRIVE" "$WINEPREFIX/dosdevices/s:"
  # And a drive nothing can be written to, as R: (a read-only tmpfs with one file).
  mkdir -p "$READONLY_DRIVE"
  if ! mountpoint -q "$READONLY_DRIVE"; then
    mount -t tmpfs -o size=64k,mode=0755 lexiloom-readonly "$READONLY_DRIVE" 2>/dev/null || return 0
    echo "kept as it is" >"$READONLY_DRIVE/KEEP.TXT"
    mount -o remount,ro "$READONLY_DRIVE" 2>/dev/null || true
  fi
  ln -sfn "$READONLY_DRIVE" "$WINEPREFIX/dosdevices/r:"
}

start_wine() {
  mkdir -p "$BUILD"
  # Set before anything is started: a failure from here on stops what was started.
  trap stop_wine EXIT
  start_display
  # A prefix made before wine32 was installed cannot start 32-bit programs.
  if [ -f "$WINEPREFIX/system.reg" ] && [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
    say "build/wineprefix cannot run 32-bit programs: making it again"
    rm -rf "$WINEPREFIX"
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "creating the Wine prefix build/wineprefix"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  wineserver -p
  # The symbol font window frames draw their buttons with: without it the title bars
  # of screenshots show letters. Debian's fonts-wine has it where this Wine does not look.
  if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
  # The first program of a wineserver session starts Wine's resident helpers
  # (services, explorer); started here with no output, they hold no test's pipes open.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  # Windows unmanaged by a window manager (Xvfb has none): otherwise Wine waits two
  # seconds for one at every window that closes.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  map_small_drive
}

stop_wine() {
  wineserver -k 2>/dev/null || true
  local drive
  for drive in s:"$SMALL_DRIVE" r:"$READONLY_DRIVE"; do
    if mountpoint -q "${drive#*:}" 2>/dev/null; then
      rm -f "$WINEPREFIX/dosdevices/${drive%%:*}:"
      umount "${drive#*:}" 2>/dev/null || true
    fi
  done
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}

# --- commands ---

# Runs one tree's tests; adds its counts to PASSED and FAILED.
PASSED=0
FAILED=0
# Runs one tree's tests (or those ARGS pick, logged under NAME); adds its counts to
# PASSED and FAILED.
run_ctest() {
  local tree=$1 name=${2:-$1} log=$BUILD/${2:-$1}-tests.log
  shift $(($# < 2 ? $# : 2))
  say "tests of build/$tree${1:+ ($name)}"
  # A test that fails is run once more: a Wine process now and then dies at start
  # (in 0.01 s, without a word) when many start at once. A test that fails twice fails.
  ctest --test-dir "$BUILD/$tree" --output-on-failure -j "$JOBS" --repeat until-pass:2 "$@" >"$log" 2>&1 || true
  grep -E '^(The following tests FAILED|[[:space:]]+[0-9]+ - )|tests passed' "$log" || true
  local line total failed
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    echo "no test summary for build/$tree; see $log" >&2
    tail -n 30 "$log" >&2
    FAILED=$((FAILED + 1))
    return
  fi
  failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed.*/\1/')
  total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
  # What went wrong, briefly, so that a CI report shows it (the whole story is in $log).
  if [ "$failed" -gt 0 ]; then
    echo "first failures (see $log):"
    grep -E -A7 '(: Failure$|\*\*\*Timeout)' "$log" | head -n 60 || true
  fi
  PASSED=$((PASSED + total - failed))
  FAILED=$((FAILED + failed))
}

# The end-to-end installations (SETUP, MAIN, the engine, the uninstaller) again with
# Wine reporting Windows XP and Windows 10: the programs choose calls by the version at
# run time. Wine's own default is put back after.
run_versions() {
  local version
  for version in winxp win10; do
    wine reg add 'HKCU\Software\Wine' /v Version /d "$version" /f >/dev/null 2>&1
    TZ="NST3:30NDT,M3.2.0,M11.1.0" run_ctest win-x86 "win-x86-$version" -R '^(Install|SetupRun|StartChecks|Uninstall)\.'
  done
  wine reg delete 'HKCU\Software\Wine' /v Version /f >/dev/null 2>&1 || true
}

# The fuzz targets: every kept crash replayed, then a short run each (fuzz/run-fuzz.sh;
# long runs by hand). One passed or failed test per target.
run_fuzz() {
  say "fuzz smoke run (build/fuzz)"
  local line
  while IFS= read -r line; do
    echo "$line"
    case $line in
      *", ok") PASSED=$((PASSED + 1)) ;;
      *) FAILED=$((FAILED + 1)) ;;
    esac
  done < <("$ROOT/fuzz/run-fuzz.sh" "${FUZZ_SECONDS:-10}" 2>&1 || true)
}

cmd_test() {
  install_packages
  build_all
  start_wine
  run_ctest host
  local tree
  # The Windows trees run in a zone with a half-hour offset and summer time (a POSIX
  # rule: no zone files needed), so that no test leans on UTC.
  for tree in "${WIN_TREES[@]}"; do TZ="NST3:30NDT,M3.2.0,M11.1.0" run_ctest "${tree%%:*}"; done
  run_versions
  run_fuzz
  echo "tests: $PASSED passed, $FAILED failed"
  [ "$FAILED" -eq 0 ]
}

# The demo disks: mkdisks on demo/lexiloom.ini with the programs of build/win-x86/bin.
make_demo_disks() {
  say "making the demo disks (build/disks) and the single download (build/LEXILOOM-2.0-SETUP.EXE)"
  unmap_floppies  # an earlier demo that stopped half-way may have left them in
  local manifest=$ROOT/demo/lexiloom.ini
  "$BUILD/host/bin/mkdisks" "$manifest" --programs "$PROGRAMS" --out "$BUILD/disks" \
    --exe "$BUILD/LEXILOOM-2.0-SETUP.EXE"
  # And checked as the installation will read them, against the manifest's disk size.
  "$BUILD/host/bin/mkdisks" --check "$BUILD/disks" \
    --disk-size "$(sed -n 's/^DiskSize=\([0-9]*\).*/\1/p' "$manifest")" \
    --cluster-size "$(sed -n 's/^ClusterSize=\([0-9]*\).*/\1/p' "$manifest")"
  "$BUILD/host/bin/mkdisks" --check "$BUILD/LEXILOOM-2.0-SETUP.EXE"
}

# The demo disks as floppies: DISK1 alone in drive A: and DISK2 in drive B:, so that
# SETUP starts from A: and the engine asks for disk 2 once.
map_floppies() {
  ln -sfn "$BUILD/disks/DISK1" "$WINEPREFIX/dosdevices/a:"
  ln -sfn "$BUILD/disks/DISK2" "$WINEPREFIX/dosdevices/b:"
}
# And out again: while they are in, winepath names the disk folders A:\ and B:\.
unmap_floppies() { rm -f "$WINEPREFIX/dosdevices/a:" "$WINEPREFIX/dosdevices/b:"; }

DEMO_LOG=

# SETUP.EXE from the demo disk 1, driven by the UI robot in language $1 (en, fr) with
# its screenshots in $2 (nothing saved when empty).
robot_install() {
  local lang=$1 shots=$2 language=ENU
  [ "$lang" = fr ] && language=FRA
  wine reg add 'HKCU\Control Panel\International' /v sLanguage /d "$language" /f </dev/null >/dev/null 2>&1
  local args=(-D "lang=$lang")
  [ -n "$shots" ] && args+=(-shots "$(winepath -w "$shots")")
  wine "$PROGRAMS/robot.exe" "$(winepath -w "$ROOT/demo/robot-$lang.txt")" \
    "$(winepath -w "$BUILD/demo-transcript.txt")" "${args[@]}" -- 'A:\SETUP.EXE' </dev/null ||
    { cat "$BUILD/demo-transcript.txt" >&2; return 1; }
  wine reg add 'HKCU\Control Panel\International' /v sLanguage /d ENU /f </dev/null >/dev/null 2>&1
}

# A fresh start for the demo: no earlier installation, staging directory or icons.
forget_demo() {
  rm -rf "$WINEPREFIX/drive_c/LXLM20" "$WINEPREFIX/drive_c/windows/~SETUPS" \
    "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lexiloom 2.0" \
    "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Lexiloom 2.0"
}

# MAIN.EXE and the engine's clean-up helper run from (and with) ~SETUPS: wait for them.
wait_for_setup() {
  while pgrep -f '~SETUPS' >/dev/null; do sleep 0.2; done
}

# Where the installation went and what its SETUP.LOG says.
report_demo() {
  local log
  log=$(find "$WINEPREFIX/drive_c" -name SETUP.LOG -newer "$BUILD/demo-start" 2>/dev/null | head -n 1)
  if [ -z "$log" ]; then
    echo "No installation was made (no new SETUP.LOG in the prefix)."
    return
  fi
  say "Lexiloom 2.0 was installed in $(winepath -w "$(dirname "$log")") (prefix build/wineprefix)"
  tr -d '\r' <"$log"
}

cmd_demo() {
  install_packages
  build_all
  make_demo_disks
  touch "$BUILD/demo-start"
  if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
    USE_OWN_DISPLAY=1 start_wine
    forget_demo
    map_floppies
    say "SETUP.EXE from disk 1 in drive A: on your display (disk 2 is in drive B:)"
    wine 'A:\SETUP.EXE' </dev/null || true
    sleep 1
    wait_for_setup
    unmap_floppies
  else
    start_wine
    forget_demo
    map_floppies
    mkdir -p "$BUILD/demo"
    say "no display: the UI robot installs in English from A: (disk 2 in B:; screenshots in build/demo/)"
    robot_install en "$BUILD/demo"
    wait_for_setup
    unmap_floppies
  fi
  report_demo
}

# The screenshots in docs/: the engine's background, from a driver program that
# installs the demo disks into the prefix's C:\LXSHOTS, and every step of the demo
# installation in English and French (docs/screens/), the disk prompt and the progress
# dialog between 10 and 90 % among them.
cmd_screens() {
  install_packages
  build_all
  start_wine
  make_demo_disks >/dev/null
  map_floppies
  mkdir -p "$ROOT/docs/screens"
  local lang
  for lang in en fr; do
    say "the demo installation in $lang (docs/screens/*-$lang.png)"
    forget_demo
    robot_install "$lang" "$ROOT/docs/screens"
    wait_for_setup
  done
  # The help file as installed (its window's title names the file's path).
  say "the product's help file (docs/screens/09-helpfile.png)"
  wine "$PROGRAMS/robot.exe" "$(winepath -w "$ROOT/demo/robot-help.txt")" \
    "$(winepath -w "$BUILD/demo-transcript.txt")" -shots "$(winepath -w "$ROOT/docs/screens")" -- \
    winhlp32.exe 'C:\LXLM20\LXLM.HLP' </dev/null ||
    { cat "$BUILD/demo-transcript.txt" >&2; return 1; }
  forget_demo
  unmap_floppies
  say "engine screenshots (docs/engine-*.png)"
  wine "$PROGRAMS/enginedriver.exe" screens "$(winepath -w "$ROOT/docs")" \
    "$(winepath -w "$BUILD/disks/DISK1")\\" 'C:\LXSHOTS\' </dev/null
  rm -rf "$WINEPREFIX/drive_c/LXSHOTS"
  ls -l "$ROOT"/docs/engine-*.png
}

# Every benchmark in one go, written to docs/benchmarks.md: each figure beside its
# anchor measured in the same run.
cmd_bench() {
  PACKAGES+=(libmspack-dev nsis wixl procps)
  install_packages
  build_all
  # The host tree looks for libmspack when it is configured: look again.
  cmake -S "$ROOT" -B "$BUILD/host" -U MSPACK_LIBRARY >/dev/null
  ninja -C "$BUILD/host" >/dev/null
  start_wine
  make_demo_disks >/dev/null
  local work=$BUILD/bench report=$ROOT/docs/benchmarks.md
  mkdir -p "$work"
  say "SZDD and UNSQZ (host)"
  local szdd copy wincopy start
  szdd=$("$BUILD/host/bin/szdd_bench" "$work")
  echo "$szdd"
  say "SHA-256 of the installed files (host)"
  local hash
  hash=$("$BUILD/host/bin/hash_bench")
  echo "$hash"
  say "the installation's life: 100,000 random sequences of the model (host)"
  local life
  life=$(LIFECYCLE_SEQUENCES=100000 "$BUILD/host/bin/lifecycle_test" --gtest_filter='Lifecycle.EveryRandom*' |
    grep -E '^lifecycle: |Failure|seed ' || true)
  echo "$life"
  say "GOSETUP against the bare Win32 copy (Wine)"
  copy=$("$ROOT/bench/copy_bench.sh" "$BUILD" "$work")
  echo "$copy"
  say "the engine against NSIS and Windows Installer (Wine)"
  local peers
  peers=$("$ROOT/bench/peers_bench.sh" "$BUILD" "$work")
  echo "$peers"
  say "install, repair and uninstall at scale, against NSIS, msiexec and the floor (Wine)"
  local scale
  scale=$("$ROOT/bench/scale_bench.sh" "$BUILD" "$work")
  echo "$scale"
  say "SETUP's copy routines and start-up (Wine)"
  wincopy=$(wine "$BUILD/win/bin/win_bench.exe" copy "$(winepath -w "$work")" </dev/null | tr -d '\r')
  local cp_ms run t0 t1
  cp_ms=$(for run in 1 2 3 4 5; do
    t0=$(date +%s%N); cp "$work/PLAIN.BIN" "$work/CP.BIN"; t1=$(date +%s%N); rm -f "$work/CP.BIN"
    echo $(((t1 - t0) / 1000000))
  done | sort -n | sed -n 3p)
  rm -f "$work/PLAIN.BIN"
  forget_demo
  start=$(wine "$BUILD/win/bin/win_bench.exe" start "$(winepath -w "$BUILD/disks/DISK1")\\" </dev/null | tr -d '\r')
  wait_for_setup
  forget_demo
  value() { echo "$1" | sed -n "s/^$2 //p"; }
  # The sizes of both architectures: the demo disks are x86; the same disks are made
  # again from the x86-64 programs for the figure.
  "$BUILD/host/bin/mkdisks" "$ROOT/demo/lexiloom.ini" --programs "$BUILD/win/bin" --allow-x64 --out "$work/disks64" >/dev/null
  system_set() {
    (cd "$1" && stat -c %s SETUP.EXE SETUP.LST SETUP.INF UNSQZ.XXX MAIN.EX_ INSTENG.DL_ | awk '{s += $1} END {print s}')
  }
  local arch name tree disk size set sizes=""
  for arch in x86:win-x86:"$BUILD/disks/DISK1" x86-64:win:"$work/disks64/DISK1"; do
    IFS=: read -r name tree disk <<<"$arch"
    size=$(stat -c %s "$BUILD/$tree/bin/SETUP.EXE")
    set=$(system_set "$disk")
    sizes+="| SETUP.EXE size ($name) | $size bytes | target 65536 | $(awk "BEGIN{printf \"%.2f\", $size/65536}") |"$'\n'
    size=$(stat -c %s "$BUILD/$tree/bin/UNINSTAL.EXE")
    sizes+="| UNINSTAL.EXE size ($name) | $size bytes | target 65536 | $(awk "BEGIN{printf \"%.2f\", $size/65536}") |"$'\n'
    sizes+="| disk 1's system set ($name: SETUP.EXE, SETUP.LST, SETUP.INF, UNSQZ.XXX, MAIN.EX_, INSTENG.DL_) | $set bytes | target 409600 | $(awk "BEGIN{printf \"%.2f\", $set/409600}") |"$'\n'
  done
  {
    echo "# Benchmarks"
    echo
    echo "Written by \`./run.sh bench\` on $(date -u +%Y-%m-%d). Machine: $(nproc) cores,"
    echo "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), Linux $(uname -r),"
    echo "$(wine --version). Every figure is a median of 5 runs with warm caches, set"
    echo "against its anchor measured in the same run."
    echo
    echo "## SZDD and UNSQZ (host, \`bench/szdd_bench.cpp\`)"
    echo
    echo '```'
    echo "$szdd"
    echo '```'
    echo
    echo "## The SHA-256 of every installed file (host, \`bench/hash_bench.cpp\`)"
    echo
    echo "$hash"
    echo
    echo "## The installation's life as a model (host, \`tests/host/lifecycle_test.cpp\`)"
    echo
    echo "Random sequences of install, update, repair, uninstall, Cancel and kill, each"
    echo "step checked against the invariants (docs/setup-log.md); every failure with its seed"
    echo "and shrunk sequence."
    echo
    echo '```'
    echo "$life"
    echo '```'
    echo
    echo "## The engine against the installers people use (Wine, \`bench/peers_bench.sh\`)"
    echo
    echo "Each installer as a whole process, started by \`wine\` and timed until it ends;"
    echo "the engine through enginedriver.exe (GOSETUP's own time beside it), verify mode"
    echo "on: it reads back every file it wrote, the peers do not."
    echo
    echo "$peers"
    echo
    echo "## An installation's life at scale (Wine, \`bench/scale_bench.sh\`)"
    echo
    echo "Each step a whole process: mkdisks, the engine's install (verify mode on), the"
    echo "repair's check of the intact installation, the uninstall; NSIS's install and"
    echo "uninstall (\`RMDir /r\`) and msiexec's uninstall of the same tree; the floor makes the"
    echo "same files from memory with CreateFileA, WriteFile and CloseHandle alone."
    echo
    echo "$scale"
    echo
    echo "## GOSETUP against the bare Win32 copy (Wine, \`bench/copy_bench.sh\`)"
    echo
    echo '```'
    echo "$copy"
    echo '```'
    echo
    echo "## SETUP (Wine, \`bench/win_bench.cpp\`)"
    echo
    echo "| figure | ours | anchor | ratio |"
    echo "|---|---|---|---|"
    echo "| CopyPlain of a 64 MiB file | $(value "$wincopy" copyplain_ms) ms | cp: $cp_ms ms | $(awk "BEGIN{printf \"%.2f\", $cp_ms/$(value "$wincopy" copyplain_ms)}")x cp's speed |"
    echo "| CopyExpand (lz32) of the same, packed | $(value "$wincopy" copyexpand_ms) ms | cp: $cp_ms ms | $(awk "BEGIN{printf \"%.2f\", $cp_ms/$(value "$wincopy" copyexpand_ms)}")x cp's speed |"
    echo "| SETUP.EXE start to MAIN's first dialog | $(value "$start" setup_to_dialog_ms) ms | two bare Wine process starts: $(value "$start" two_starts_ms) ms | $(awk "BEGIN{printf \"%.2f\", $(value "$start" setup_to_dialog_ms)/$(value "$start" two_starts_ms)}")x their time |"
    printf '%s' "$sizes"
    echo
    cat "$ROOT/bench/findings.md"
  } >"$report"
  say "written: docs/benchmarks.md"
}

# Sourced (by tests/runsh/runsh_test.sh), it only defines its functions.
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

case "${1:-}" in
  test) cmd_test ;;
  demo) cmd_demo ;;
  build) install_packages; build_all ;;
  bench) cmd_bench ;;
  screens) cmd_screens ;;
  ctest) shift; install_packages; build_all; start_wine; ctest --test-dir "$BUILD/${CTEST_TREE:-win-x86}" "$@" ;;
  *) echo "usage: $0 test|demo|build|bench|screens|ctest [ARGS]" >&2; exit 2 ;;
esac
