#!/bin/sh
# Renders every file of the sample corpus with the code at BASE and with the
# working tree, and compares the two pixel for pixel (tests/corpus/corpusrender.cpp).
# Exits non-zero when any output differs.
#
#   tools/render-proof.sh BASE [CORPUS] [BUILD]
#
# CORPUS defaults to ../shared/corpus beside the checkout, BUILD to build.
# BASE is exported into BUILD/render-proof/base (never into the checkout) and
# built there; the render tool's source is copied in when BASE lacks it.
# Nothing of the corpus is copied: the renders go to BUILD/render-proof.
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 BASE_COMMIT [CORPUS] [BUILD]" >&2
  exit 2
fi
root=$(git rev-parse --show-toplevel)
base=$(git -C "$root" rev-parse --verify "$1^{commit}")
corpus=$(cd "${2:-$root/../shared/corpus}" && pwd)
build=$(cd "${3:-$root/build}" && pwd)
jobs=${JOBS:-2}
work=$build/render-proof
tool=tests/corpus/corpusrender.cpp

# The base, exported fresh when BASE changed since the last run.
if [ "$(cat "$work/base.commit" 2>/dev/null)" != "$base" ]; then
  rm -rf "$work/base" "$work/base.commit"
  mkdir -p "$work/base"
  git -C "$root" archive "$base" | tar -x -C "$work/base"
  if [ ! -f "$work/base/$tool" ]; then
    cp "$root/$tool" "$work/base/$tool"
  fi
  # The tool as a target of its own, whatever the base's test folders hold;
  # where the base has no picture library of its own, one is made of its
  # decoding sources (the same files, flags and compiler) so that the
  # widgets need not be built.
  cat >> "$work/base/CMakeLists.txt" <<'CMAKE'
if(NOT TARGET corpusrender)
  add_executable(corpusrender tests/corpus/corpusrender.cpp)
  if(TARGET fotrina_pictures)
    target_link_libraries(corpusrender PRIVATE fotrina_pictures)
  else()
    get_target_property(decoding fotrina_core SOURCES)
    list(FILTER decoding INCLUDE REGEX
         "/display/|/app/(numbertext|safeopen|readprogress|workerpool|filenames|twips)")
    list(FILTER decoding EXCLUDE REGEX
         "/display/(picturebox|picturedisplay|pictureservice|picturecache|showcurrentimage|panning)")
    add_library(corpusrender_decoding STATIC ${decoding})
    target_include_directories(corpusrender_decoding PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(corpusrender_decoding PUBLIC fotrina_metafile Qt6::Core Qt6::Gui)
    target_link_libraries(corpusrender_decoding PRIVATE
      PkgConfig::LCMS2 PkgConfig::XCB JPEG::JPEG ZLIB::ZLIB)
    target_compile_definitions(corpusrender_decoding PUBLIC QT_NO_KEYWORDS)
    target_link_libraries(corpusrender PRIVATE corpusrender_decoding)
  endif()
endif()
CMAKE
  echo "$base" > "$work/base.commit"
fi

echo "building the base ($base)"
[ -f "$work/base/build/build.ninja" ] ||
  cmake -S "$work/base" -B "$work/base/build" -G Ninja -DFOTRINA_TESTS=OFF >/dev/null
nice ninja -C "$work/base/build" -j "$jobs" corpusrender >/dev/null
echo "building the working tree"
nice ninja -C "$build" -j "$jobs" corpusrender >/dev/null

# The tool of each build, wherever its CMake put it.
tool_in() {
  find "$1" -path "$1/render-proof" -prune -o -type f -name corpusrender -perm -u+x -print | head -n 1
}
base_tool=$(tool_in "$work/base/build")
head_tool=$(tool_in "$build")

# The base twice: what differs between its own two runs is unsteady (pixels
# a reader leaves unset) and told apart.
rm -rf "$work/out-base" "$work/out-base-again" "$work/out-head"
# Memory fresh from malloc filled with one byte, so that pixels a reader
# leaves unset come out the same in every run.
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 MALLOC_PERTURB_=85
"$base_tool" render "$corpus" "$work/out-base" 2>/dev/null
"$base_tool" render "$corpus" "$work/out-base-again" 2>/dev/null
"$head_tool" render "$corpus" "$work/out-head" 2>/dev/null
"$head_tool" compare "$work/out-base" "$work/out-head" "$work/out-base-again"
