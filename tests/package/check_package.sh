#!/usr/bin/env bash
# Usage: check_package.sh BUILD_DIR
# Checks what `cmake --install` and `cpack -G DEB` make of a finished build.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
app=org.morlavi.Morlavi
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check_tree() { # root label
  local root=$1 label=$2
  for f in bin/morlavi share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
           share/icons/hicolor/256x256/apps/$app.png share/icons/hicolor/scalable/apps/$app.svg; do
    [[ -f $root/$f ]] || fail "$label: $f is missing"
  done
  [[ -x $root/bin/morlavi ]] || fail "$label: bin/morlavi is not executable"
  if [[ -f $root/share/applications/$app.desktop ]]; then
    desktop-file-validate "$root/share/applications/$app.desktop" || fail "$label: desktop-file-validate"
    grep -q '^Name\[zh_CN\]=' "$root/share/applications/$app.desktop" || fail "$label: no Chinese name"
    grep -q '^Comment\[zh_CN\]=' "$root/share/applications/$app.desktop" || fail "$label: no Chinese comment"
    grep -q '^Categories=AudioVideo;' "$root/share/applications/$app.desktop" || fail "$label: not in AudioVideo"
  fi
  if [[ -f $root/share/metainfo/$app.metainfo.xml ]]; then
    appstreamcli validate --no-net "$root/share/metainfo/$app.metainfo.xml" >/dev/null \
      || fail "$label: appstreamcli validate"
  fi
  if [[ -f $root/share/icons/hicolor/256x256/apps/$app.png ]]; then
    file "$root/share/icons/hicolor/256x256/apps/$app.png" | grep -q '256 x 256' || fail "$label: icon is not 256 px"
  fi
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix" "install"

(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb=$(find "$scratch/deb" -maxdepth 1 -name '*.deb' | head -n1)
if [[ -z $deb ]]; then
  fail "cpack made no .deb"
else
  depends=$(dpkg-deb -f "$deb" Depends)
  for dep in libqt6widgets6 libqt6network6 qt6-qpa-plugins fonts-wqy-microhei; do
    grep -q "$dep" <<<"$depends" || fail "deb: Depends lacks $dep ($depends)"
  done
  # Either CJK font will do: the windows are fitted to both.
  grep -qF "fonts-wqy-microhei | fonts-noto-cjk" <<<"$depends" || fail "deb: Depends does not accept either CJK font ($depends)"
  [[ $(dpkg-deb -f "$deb" Package) == morlavi ]] || fail "deb: package name"
  dpkg-deb -x "$deb" "$scratch/root"
  check_tree "$scratch/root/usr" "deb"
fi

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
