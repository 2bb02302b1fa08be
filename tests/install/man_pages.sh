#!/usr/bin/env bash
# Each manual page renders with every groff warning enabled and none given,
# and names the other two pages under SEE ALSO.
set -euo pipefail

status=0
for page in "$@"; do
  name=$(basename "$page" .1)
  warnings=$(LC_ALL=C groff -man -ww -z "$page" 2>&1) || { echo "FAIL: groff failed on $page"; status=1; }
  if [ -n "$warnings" ]; then
    echo "FAIL: $page renders with warnings:"; echo "$warnings"; status=1
  fi
  # Rendered at the width of the terminal the tools need, no line runs past it.
  wide=$(LC_ALL=C groff -man -Tascii -P-cbou -rLL=80n "$page" 2>/dev/null | awk 'length > 80')
  if [ -n "$wide" ]; then
    echo "FAIL: $page has lines wider than 80 columns:"; echo "$wide"; status=1
  fi
  see_also=$(LC_ALL=C groff -man -Tascii -P-cbou "$page" 2>/dev/null | sed -n '/^SEE ALSO/,/^[A-Z]/p')
  for other in planet hullsmith kinsmith; do
    [ "$other" = "$name" ] && continue
    if ! grep -q "$other(1)" <<<"$see_also"; then
      echo "FAIL: $page does not refer to $other(1) under SEE ALSO"; status=1
    fi
  done
done
[ $status -eq 0 ] && echo "manual pages render cleanly"
exit $status
