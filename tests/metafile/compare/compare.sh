#!/bin/sh
# Draws every WMF/EMF of a corpus through the program's picture loader into a
# folder, or compares two such folders (identical/different per file).
#
#   tests/metafile/compare/compare.sh render BUILD_DIR OUTDIR [CORPUS]
#   tests/metafile/compare/compare.sh compare BUILD_DIR BEFOREDIR AFTERDIR
#
# Typical use around a change that must not alter any drawing:
#   compare.sh render build /tmp/mf-before    (on the old code)
#   compare.sh render build /tmp/mf-after     (on the new code)
#   compare.sh compare build /tmp/mf-before /tmp/mf-after
set -eu
here=$(cd "$(dirname "$0")" && pwd)
mode=$1
build=$2
tool=$build/tests/metafile/compare/metafilesnapshot
cmake --build "$build" --target metafilesnapshot >/dev/null
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
case $mode in
render)
    out=$3
    corpus=${4:-../shared/corpus}
    rm -rf "$out"
    find "$corpus" -type f \( -iname '*.wmf' -o -iname '*.emf' \) | sort |
        tr '\n' '\0' | xargs -0 "$tool" render "$out"
    ;;
compare)
    "$tool" compare "$3" "$4"
    ;;
*)
    echo "usage: $0 render BUILD OUTDIR [CORPUS] | compare BUILD BEFORE AFTER" >&2
    exit 2
    ;;
esac
