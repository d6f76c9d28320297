#!/usr/bin/env bash
# Installs Angulon into a scratch prefix and builds its Debian package, then
# checks what lands where: the program and its help page in a folder of their
# own, a link in bin/, the desktop entry, the metainfo, the icon and the
# manual page; the package's contents, its dependencies, and that the unpacked
# program answers --version and starts.
# Usage: tst_packaging.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
id=io.github.angulon.Angulon
scratch=$build/packaging-test
rm -rf "$scratch"
mkdir -p "$scratch"
fail=0
check() { # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}

# The layout below a root (an install prefix, or an unpacked package's /usr).
check_layout() {
  local root=$1 where=$2
  check "$where: lib/angulon/angulon is an executable file" test -f "$root/lib/angulon/angulon" -a -x "$root/lib/angulon/angulon" -a ! -L "$root/lib/angulon/angulon"
  check "$where: the help page is beside the program" test -f "$root/lib/angulon/angulon.html"
  check "$where: bin/angulon is a relative link" test "$(readlink "$root/bin/angulon")" = ../lib/angulon/angulon
  check "$where: bin/angulon reaches the program" test "$(readlink -f "$root/bin/angulon")" = "$(readlink -f "$root/lib/angulon/angulon")"
  check "$where: desktop entry" test -f "$root/share/applications/$id.desktop"
  check "$where: metainfo" test -f "$root/share/metainfo/$id.metainfo.xml"
  check "$where: scalable icon is SVG" sh -c "file -b '$root/share/icons/hicolor/scalable/apps/$id.svg' | grep -q SVG"
  check "$where: desktop entry passes desktop-file-validate without a remark" \
    sh -c "out=\$(desktop-file-validate '$root/share/applications/$id.desktop' 2>&1); [ -z \"\$out\" ] || { echo \"\$out\"; false; }"
  check "$where: metainfo passes appstreamcli validate" \
    appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml"
  check "$where: desktop entry starts the linked program and names the icon" \
    sh -c "grep -qx 'Exec=angulon' '$root/share/applications/$id.desktop' && grep -qx 'Icon=$id' '$root/share/applications/$id.desktop'"
  check "$where: the metainfo launches the desktop entry" \
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/share/metainfo/$id.metainfo.xml"
  check "$where: the licence terms in Debian's form, GPL-3.0 or later" \
    sh -c "grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' '$root/share/doc/angulon/copyright' && grep -q '^License: GPL-3.0-or-later' '$root/share/doc/angulon/copyright'"
  check "$where: the metainfo names the licence" \
    grep -q "<project_license>GPL-3.0-or-later</project_license>" "$root/share/metainfo/$id.metainfo.xml"
  check "$where: the manual page is in man1 and reads without a warning" \
    sh -c "test -f '$root/share/man/man1/angulon.1' && out=\$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l '$root/share/man/man1/angulon.1' 2>&1 >/dev/null) && [ -z \"\$out\" ] || { echo \"\$out\"; false; }"
}

echo "== cmake --install to a prefix"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_layout "$scratch/prefix" prefix
check "prefix: nothing else is installed" \
  sh -c "[ \$(cd '$scratch/prefix' && find . -type f -o -type l | wc -l) -eq 8 ] || (cd '$scratch/prefix' && find . -type f -o -type l; false)"

echo "== cpack: Debian package"
(cd "$scratch" && cpack -G DEB -B "$scratch/pkg" --config "$build/CPackConfig.cmake" >cpack.log 2>&1) || {
  cat "$scratch/cpack.log"
  exit 1
}
deb=$(ls "$scratch"/pkg/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $6, $7, $8}'
fields=$(dpkg-deb -f "$deb" Package Architecture Depends Section Maintainer)
echo "$fields"
depends=$(dpkg-deb -f "$deb" Depends)
check "package name" test "$(dpkg-deb -f "$deb" Package)" = angulon
check "architecture" test "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)"
for dep in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 xdg-utils fonts-liberation; do
  check "depends on $dep" sh -c "echo '$depends' | grep -q '\\b$dep\\b'"
done
check "the files lie under /usr" sh -c "! dpkg-deb -c '$deb' | awk '{print \$6}' | grep -v '^\\./usr/' | grep -v '^\\./\$'"

echo "== dpkg -x into a scratch root"
dpkg -x "$deb" "$scratch/root"
check_layout "$scratch/root/usr" package
check "package: the program is stripped" sh -c "file -b '$scratch/root/usr/lib/angulon/angulon' | grep -q ', stripped'"
check "package: every library the program needs is found" \
  sh -c "! ldd '$scratch/root/usr/lib/angulon/angulon' | grep 'not found'"
check "package: bin/angulon --version prints the version" \
  test "$("$scratch/root/usr/bin/angulon" --version)" = "Angulon 1.0"
# Started through its link, it must come up and keep running until stopped.
set +e
QT_QPA_PLATFORM=offscreen QT_QPA_OFFSCREEN_NO_GLX=1 timeout -s TERM 5 "$scratch/root/usr/bin/angulon" >"$scratch/run.log" 2>&1
rc=$?
set -e
check "package: the program starts through bin/angulon and runs until stopped (status $rc)" test $rc -eq 124
[ $rc -eq 124 ] || cat "$scratch/run.log"

rm -rf "$scratch"
exit $fail
