#!/usr/bin/env bash
# The scripted edits that the manual pages show, keys piped in and the screen
# sent to a file: each ends by itself with status 0 and changes exactly the
# bytes it names (cmp -l: 1-based offset, old byte, new byte, in octal).
set -euo pipefail
make_sample_save=$1
planet=$2
hullsmith=$3
kinsmith=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
# name | program | keys (printf format) | expected cmp -l lines, ';'-separated
cases=(
  "planet size 250|$planet|s250\n|27 50 372;29 50 372;31 50 372"
  "planet 1 owner 2|$planet|\033[Co2|239 1 2"
  "planet 0 position 120, 85|$planet|x120\ny85\n|13 24 170;15 17 125"
  "design 0 bay 1 Laser x3|$hullsmith|12\n3\n|50221 0 2;50229 0 3"
  "design 1 hit points 900|$hullsmith|\033[Ch900\n|50327 14 204;50328 0 3"
  "player 3 Alkari|$kinsmith|35|39573 0 5"
  "players 0 and 1 Psilon, Darlock|$kinsmith|0419|28953 1 4;32493 4 11"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name program keys expected <<<"$entry"
  rm -f "$work/before.gam"
  "$make_sample_save" "$work/before.gam" >/dev/null
  cp "$work/before.gam" "$work/save1.gam"
  set +e
  # shellcheck disable=SC2059 # the keys are a printf format, as a user types them
  printf "$keys" | timeout 20 "$program" "$work/save1.gam" >"$work/screen.out" 2>&1
  code=$?
  set -e
  changed=$({ cmp -l "$work/before.gam" "$work/save1.gam" || true; } | awk '{print $1, $2, $3}' | paste -sd ';' -)
  if [ $code -ne 0 ]; then
    echo "FAIL: $name: status $code"; status=1
  fi
  if [ "$changed" != "$expected" ]; then
    echo "FAIL: $name: changed bytes '$changed', expected '$expected'"; status=1
  fi
done
[ $status -eq 0 ] && echo "scripted edits change what they say"
exit $status
