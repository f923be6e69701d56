#!/bin/sh
# The locales the code-page tests give Wine, from Debian's locale sources (package
# locales), into $1: Wine takes its ANSI code page from the locale.
#   make-locales.sh DIR
dir=$1
mkdir -p "$dir"
for locale in ja_JP ru_RU; do
  # localedef says more than it fails: what counts is the locale it leaves.
  localedef -i "$locale" -f UTF-8 "$dir/$locale.UTF-8" >/dev/null 2>&1
  [ -f "$dir/$locale.UTF-8/LC_CTYPE" ] || { echo "make-locales.sh: no locale $locale.UTF-8 (package locales?)" >&2; exit 1; }
done
