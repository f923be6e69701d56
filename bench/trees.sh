# The product trees the Wine benchmarks install, and their disks; sourced by
# copy_bench.sh and peers_bench.sh (WORK and BUILD set). Each tree is made once.

# 200 files of 1 MiB in 10 folders, half text (a count), half random bytes.
make_big_tree() {  # folder
  local tree=$1 d f
  [ -f "$tree/.done" ] && return 0
  rm -rf "$tree"
  for d in $(seq 0 9); do
    mkdir -p "$tree/DIR$d"
    for f in $(seq 0 19); do
      if [ $((f % 2)) -eq 0 ]; then
        seq $((d * 1000000 + f * 100000)) 999999999 | head -c 1048576 >"$tree/DIR$d/F$f.TXT"
      else
        head -c 1048576 /dev/urandom >"$tree/DIR$d/F$f.BIN"
      fi
    done
  done
  touch "$tree/.done"
}

# COUNT files of 4 KiB in 20 folders, as an SDK's headers and samples: half text,
# half random bytes.
make_small_tree() {  # folder count
  local tree=$1 count=$2
  [ -f "$tree/.done" ] && return 0
  rm -rf "$tree"
  python3 - "$tree" "$count" <<'PY'
import os, random, sys
tree, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(count)
for d in range(20):
    os.makedirs(os.path.join(tree, "DIR%d" % d), exist_ok=True)
for i in range(count):
    folder = os.path.join(tree, "DIR%d" % (i % 20))
    if i % 2 == 0:
        text = " ".join(str(rng.randrange(10**9)) for _ in range(500)).encode()
        open(os.path.join(folder, "F%05d.TXT" % i), "wb").write(text[:4096].ljust(4096))
    else:
        open(os.path.join(folder, "F%05d.BIN" % i), "wb").write(rng.randbytes(4096))
PY
  touch "$tree/.done"
}

# One disk of the folder WORK/SOURCE by METHOD, in WORK/disks-NAME, with the programs
# of ARCH (x86, the default, or x64: the uninstaller installed is that one).
make_disks() {  # method [source folder] [disks name] [arch]
  local source=${2:-tree} name=${3:-$1} programs=$BUILD/win-x86/bin allow=""
  if [ "${4:-x86}" = x64 ]; then programs=$BUILD/win/bin allow=--allow-x64; fi
  local manifest=$WORK/copy-$name.ini
  {
    printf '[Product]\r\nName=Bench\r\nDiskSize=0\r\nTime=19940601T120000\r\nSource=%s\r\n' "$source"
    printf '[System]\r\n[Component ALL]\r\nMethod=%s\r\n' "$1"
    (cd "$WORK/$source" && find . -type f ! -name .done | sed 's|^\./||; s|/|\\|g' | sort | sed 's/$/\r/')
  } >"$manifest"
  rm -rf "$WORK/disks-$name"
  "$BUILD/host/bin/mkdisks" "$manifest" --programs "$programs" $allow --out "$WORK/disks-$name" >/dev/null 2>"$WORK/mkdisks.err" ||
    { cat "$WORK/mkdisks.err" >&2; return 1; }
}

RUNS=${RUNS:-5}
median() { sort -n | sed -n "$(((RUNS + 1) / 2))p"; }
ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }
