#!/bin/bash
# install_check.sh BUILD_DIR APP_ID: installs the build into a scratch prefix
# and checks what landed there.
set -euo pipefail
build=$(realpath "$1")
app_id=$2
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "missing $tool (make test installs it)"; exit 1; }
done
prefix=$(mktemp -d)
# cmake --install rewrites the build's install_manifest.txt, which make
# uninstall reads: keep the one of a real install.
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp "$manifest" "$prefix.manifest"
restore() {
  if [ -f "$prefix.manifest" ]; then mv "$prefix.manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$prefix"
}
trap restore EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/fotrina
  share/fotrina/Help.txt
  share/fotrina/ReadMe.txt
  share/fotrina/Freeware.txt
  share/fotrina/Disclaimer.txt
  share/applications/fotrina.desktop
  "share/metainfo/$app_id.metainfo.xml"
  share/man/man1/fotrina.1
  share/icons/hicolor/scalable/apps/fotrina.svg
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/fotrina.png")
done

failed=0
for file in "${expected[@]}"; do
  [ -s "$prefix/$file" ] || { echo "missing: $file"; failed=1; }
done
# Nothing else, so the list above stays the whole truth.
extra=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort \
        | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$extra" ] || { echo "not expected: $extra"; failed=1; }
[ -x "$prefix/bin/fotrina" ] || { echo "bin/fotrina is not executable"; failed=1; }

# Each icon is a PNG of its size.
for size in 16 32 48 64 128 256; do
  info=$(file -b "$prefix/share/icons/hicolor/${size}x${size}/apps/fotrina.png")
  [[ "$info" == "PNG image data, $size x $size,"* ]] || { echo "icon $size: $info"; failed=1; }
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/fotrina.svg" \
  || { echo "the scalable icon is no SVG"; failed=1; }

desktop="$prefix/share/applications/fotrina.desktop"
desktop-file-validate "$desktop" || failed=1
grep -qx 'Exec=fotrina %f' "$desktop" || { echo "Exec line"; failed=1; }
grep -qx 'Categories=Graphics;Viewer;' "$desktop" || { echo "Categories"; failed=1; }
for type in image/bmp image/jpeg image/gif image/x-wmf image/wmf image/x-emf image/emf \
            image/vnd.microsoft.icon image/x-icon image/x-win-bitmap image/png image/apng \
            image/tiff image/webp image/heic image/heif image/avif; do
  grep -q "^MimeType=.*$type;" "$desktop" || { echo "MimeType lacks $type"; failed=1; }
done
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" || failed=1

# The installed program answers, and the man page is well-formed troff.
"$prefix/bin/fotrina" --version | grep -qx 'Fotrina [0-9.]*' || { echo "--version"; failed=1; }
grep -q '^\.TH FOTRINA 1' "$prefix/share/man/man1/fotrina.1" || { echo "man page"; failed=1; }
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/fotrina.1" 2>&1)
  [ -z "$warnings" ] || { echo "man page: $warnings"; failed=1; }
fi

[ "$failed" = 0 ] && echo "install into a scratch prefix: all ${#expected[@]} files in place"
exit "$failed"
