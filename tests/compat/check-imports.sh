#!/bin/sh
# The shipped programs start on Windows XP SP3: every function they import from a system
# DLL is listed in docs/compatibility.md as exported by Windows 2000 or XP, and their PE
# headers ask for no operating system or subsystem above 5.1. Their manifests name no
# processor: one that names another than the program's own keeps it from starting.
#   check-imports.sh OBJDUMP BINDIR DOC
objdump=$1 bin=$2 doc=$3
status=0
for program in SETUP.EXE UNSQZ.DLL MAIN.EXE INSTENG.DLL UNINSTAL.EXE DOWNLOAD.EXE; do
  dump=$("$objdump" -p "$bin/$program") || { echo "$program: cannot be read"; exit 1; }
  for field in OSystemVersion SubsystemVersion; do
    major=$(echo "$dump" | awk -v f="Major$field" '$1 == f {print $2}')
    minor=$(echo "$dump" | awk -v f="Minor$field" '$1 == f {print $2}')
    if [ "$major" -gt 5 ] || { [ "$major" = 5 ] && [ "$minor" -gt 1 ]; }; then
      echo "$program: $field $major.$minor, above 5.1"
      status=1
    fi
  done
  if grep -aq 'processorArchitecture=' "$bin/$program"; then
    echo "$program: its manifest names a processor"
    status=1
  fi
  imports=$(echo "$dump" | awk '/DLL Name:/ {dll = toupper($3); next} /Hint\/Ord/ {next}
    /^\t[0-9a-f]+\t +[0-9]+ +/ {print dll, $3}')
  echo "$imports" | while read -r dll function; do
    [ -z "$dll" ] || [ "$dll" = INSTENG.DLL ] && continue
    row=$(grep -F "| $dll | \`$function\` |" "$doc")
    if [ -z "$row" ]; then
      echo "$program: $dll $function is not in docs/compatibility.md"
      exit 1
    fi
    oldest=$(echo "$row" | awk -F'|' '{print $4}')
    case "$oldest" in
      " Windows 2000"* | " Windows XP"*) ;;
      *) echo "$program: $dll $function needs$oldest"; exit 1 ;;
    esac
  done || status=1
done
[ "$status" = 0 ] && echo "every import of the shipped programs is there on Windows XP"
exit "$status"
