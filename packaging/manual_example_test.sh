#!/usr/bin/env bash
# Checks that a manual page, as man shows it, holds each example text as
# written: an example a reader copies must come out whole, spaces included.
#   manual_example_test.sh MANUAL TEXT...
set -euo pipefail
manual=$1
shift
shown=$(MANWIDTH=200 man -l "$manual" 2>/dev/null | col -b)
missing=0
for text in "$@"; do
  if ! grep -qF -- "$text" <<<"$shown"; then
    echo "$(basename "$manual") does not show: $text"
    missing=1
  fi
done
((missing == 0)) && echo "$(basename "$manual") shows every example"
exit "$missing"
