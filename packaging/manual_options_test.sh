#!/usr/bin/env bash
# Checks that a manual page names every long option that the program's
# --help lists, so that the manual keeps up with the program.
#   manual_options_test.sh PROGRAM MANUAL
set -euo pipefail
program=$1
manual=$2

help=$("$program" --help)
# Option lines: "  -h, --help  ..." or "  --dir <PATH>  ...".
mapfile -t options < <(sed -nE 's/^ {1,4}(-[^ ,]+, )*(--[a-z][a-z0-9-]*).*/\2/p' \
  <<<"$help" | sort -u)
if ((${#options[@]} == 0)); then
  echo "$program --help lists no options:"
  echo "$help"
  exit 1
fi

missing=0
for option in "${options[@]}"; do
  # roff writes a minus sign as \-.
  if ! grep -qF -- "${option//-/\\-}" "$manual"; then
    echo "$(basename "$manual") does not name $option"
    missing=1
  fi
done
((missing == 0)) && echo "$(basename "$manual") names ${options[*]}"
exit "$missing"
