#!/usr/bin/env bash
# cpack builds the Debian package; unpacked into a scratch root with dpkg -x,
# it holds the three programs and their pages, each program runs from there,
# and every shared library they load is covered by the package's Depends.
set -euo pipefail
cpack_command=$1
cpack_config=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$cpack_command" --config "$cpack_config" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"; echo "FAIL: cpack could not build the package"; exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one .deb, found: ${debs[*]}"; exit 1
fi
deb=${debs[0]}

status=0
package=$(dpkg-deb --field "$deb" Package)
maintainer=$(dpkg-deb --field "$deb" Maintainer)
description=$(dpkg-deb --field "$deb" Description)
depends=$(dpkg-deb --field "$deb" Depends)
# One package name a line, without the version constraints.
depends_names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
[ "$package" = velkanar-save-editors ] || { echo "FAIL: package name is '$package'"; status=1; }
[ -n "$maintainer" ] || { echo "FAIL: no maintainer line"; status=1; }
[ -n "$description" ] || { echo "FAIL: no description"; status=1; }

root=$work/root
dpkg -x "$deb" "$root"
for tool in planet hullsmith kinsmith; do
  program=$root/usr/bin/$tool
  if [ ! -x "$program" ]; then
    echo "FAIL: the package has no executable usr/bin/$tool"; status=1; continue
  fi
  [ -f "$root/usr/share/man/man1/$tool.1" ] || { echo "FAIL: the package has no page for $tool"; status=1; }
  set +e
  output=$("$program" </dev/null 2>&1)
  code=$?
  set -e
  if [ "$output" != "Usage: $tool <save?.gam>" ] || [ $code -ne 0 ]; then
    echo "FAIL: packaged $tool without an argument gave status $code and: $output"; status=1
  fi

  # The libraries the program loads, each mapped to the Debian package that ships it.
  for library in $(LC_ALL=C readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case $library in
      libc.so.*|libm.so.*|libdl.so.*|libpthread.so.*|librt.so.*|libresolv.so.*|libutil.so.*|ld-linux*) needs=libc6 ;;
      libstdc++.so.*) needs=libstdc++6 ;;
      libgcc_s.so.*) needs=libgcc-s1 ;;
      *) needs="(no known package for $library)" ;;
    esac
    if ! grep -Fxq "$needs" <<<"$depends_names"; then
      echo "FAIL: $tool loads $library, but Depends ($depends) lacks $needs"; status=1
    fi
  done
done
[ $status -eq 0 ] && echo "package $(basename "$deb") is complete and runs"
exit $status
