#!/usr/bin/env bash
# Makes the Debian package of a build and checks what it installs:
#   package_test.sh BUILD_DIR VERSION
# Every failed check is printed; the exit status is 1 when any failed.
set -uo pipefail
build=$1
version=$2
work=$build/tmp/package
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack did not make the package"
  exit 1
fi
debs=("$work"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb in $work: ${debs[*]}"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "sondrevale_${version}_${arch}.deb" ] || fail "package file named $(basename "$deb")"

# Control fields: the version of the build, and library dependencies found by
# dpkg-shlibdeps (Qt Widgets for the editor, Qt SerialPort for the link).
[ "$(dpkg-deb -f "$deb" Package)" = sondrevale ] || fail "Package is $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
depends_names=$(tr ',' '\n' <<<"$depends" | sed -e 's/^ *//' -e 's/ .*//')
for lib in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6serialport6 libqt6printsupport6; do
  grep -qxF -- "$lib" <<<"$depends_names" || fail "Depends lacks $lib: $depends"
done
[ -z "$(dpkg-deb -I "$deb" | grep -E ' (pre|post)(inst|rm)$')" ] || fail "maintainer scripts in the package"

# The file list: mode and path of every file that must be there.
listing=$(dpkg-deb -c "$deb" | awk '{print $1, $6}')
expected=(
  "-rwxr-xr-x ./usr/bin/sondrevale-editor"
  "-rwxr-xr-x ./usr/bin/svcfg"
  "-rwxr-xr-x ./usr/bin/sv-unit-sim"
  "-rw-r--r-- ./usr/share/applications/sondrevale-editor.desktop"
  "-rw-r--r-- ./usr/share/mime/packages/sondrevale-editor.xml"
  "-rw-r--r-- ./usr/share/man/man1/svcfg.1.gz"
)
for size in 16 32 48 64 128 256; do
  expected+=("-rw-r--r-- ./usr/share/icons/hicolor/${size}x${size}/apps/sondrevale-editor.png")
done
for entry in "${expected[@]}"; do
  grep -qxF -- "$entry" <<<"$listing" || fail "not in the package: $entry"
done
# Nothing outside /usr, nothing of the build tree.
stray=$(awk '{print $2}' <<<"$listing" | grep -vE '^\./(usr/?)?$|^\./usr/(bin|share)(/|$)')
[ -z "$stray" ] || fail "files outside /usr/bin and /usr/share: $stray"

root=$work/root
dpkg-deb -x "$deb" "$root"

# The packed programs run (they are stripped on packing).
"$root/usr/bin/svcfg" --help >"$work/svcfg-help.txt" 2>&1 || fail "the packed svcfg --help fails"
"$root/usr/bin/sv-unit-sim" --help >/dev/null 2>&1 || fail "the packed sv-unit-sim --help fails"
readelf -S "$root/usr/bin/sondrevale-editor" | grep -qE '\.(symtab|debug_info)' && fail "the editor is not stripped"

# Icons: PNG files whose size matches their folder.
for size in 16 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/sondrevale-editor.png
  [ -f "$png" ] || continue
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  want=$(printf '89504e470d0a1a0a%s49484452%08x%08x' 0000000d "$size" "$size")
  [ "$header" = "$want" ] || fail "$png is not a ${size}x${size} PNG ($header)"
done

# Desktop entry: starts the installed editor with the file double-clicked, its
# icon and MIME type are the ones the package installs.
desktop=$root/usr/share/applications/sondrevale-editor.desktop
if [ -f "$desktop" ]; then
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
  fi
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  exec_prog=${exec_line%% *}
  [ -x "$root/usr/bin/$exec_prog" ] || fail "Exec names $exec_prog, not an installed program"
  grep -qE '^Exec=.* %[fFuU]$' "$desktop" || fail "Exec takes no file: $exec_line"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "Icon $icon is not installed"
  mime=$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$desktop")
  [ -n "$mime" ] || fail "no MimeType in the desktop entry"
fi

# MIME type: the database built from the package's XML alone knows *.prj and
# the project signature, under the type the desktop entry claims.
xml=$root/usr/share/mime/packages/sondrevale-editor.xml
if [ -f "$xml" ] && command -v update-mime-database >/dev/null; then
  mkdir -p "$work/mime/packages"
  cp "$xml" "$work/mime/packages/"
  update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log"; fail "update-mime-database refuses the XML"; }
  grep -qE "^[0-9]+:${mime:-?}:\*\.prj$" "$work/mime/globs2" 2>/dev/null || fail "*.prj is not ${mime:-?} in globs2"
  grep -q "^${mime:-?}$" "$work/mime/types" 2>/dev/null || fail "${mime:-?} is not in the MIME types"
  grep -aq "${mime:-?}" "$work/mime/magic" 2>/dev/null || fail "no magic for ${mime:-?}"
fi

# Man page: a page for svcfg with a section for every command its --help lists.
man=$root/usr/share/man/man1/svcfg.1.gz
if [ -f "$man" ]; then
  page=$(gzip -dc "$man")
  grep -q '^\.TH SVCFG "1"' <<<"$page" || fail "the man page has no .TH SVCFG 1 line"
  grep -qF "$version" <<<"$page" || fail "the man page does not name version $version"
  commands=$(sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p' "$work/svcfg-help.txt")
  [ -n "$commands" ] || fail "no commands found in svcfg --help"
  for cmd in $commands; do
    grep -qx "\.SS $cmd" <<<"$page" || fail "the man page has no section for '$cmd'"
  done
fi

[ "$failures" -eq 0 ] && echo "package $(basename "$deb"): all checks passed"
[ "$failures" -eq 0 ]
