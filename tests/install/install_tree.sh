#!/usr/bin/env bash
# cmake --install into a scratch prefix: the three programs, executable and
# answering with their usage lines, and a manual page for each.
set -euo pipefail
cmake_command=$1
build_dir=$2

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake_command" --install "$build_dir" --prefix "$prefix" >/dev/null

status=0
for tool in planet hullsmith kinsmith; do
  program=$prefix/bin/$tool
  page=$prefix/share/man/man1/$tool.1
  if [ ! -x "$program" ]; then
    echo "FAIL: $program is missing or not executable"; status=1; continue
  fi
  if [ ! -f "$page" ]; then
    echo "FAIL: $page is missing"; status=1
  fi
  # The installed program has to run on its own, outside the build tree.
  set +e
  output=$(cd "$prefix" && "$program" </dev/null 2>&1)
  code=$?
  set -e
  if [ "$output" != "Usage: $tool <save?.gam>" ] || [ $code -ne 0 ]; then
    echo "FAIL: $tool without an argument gave status $code and: $output"; status=1
  fi
done
[ $status -eq 0 ] && echo "installed tree complete"
exit $status
