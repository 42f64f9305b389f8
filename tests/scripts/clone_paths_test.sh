#!/usr/bin/env bash
# A unit the compiler cache made in one clone names no clone in another's binaries. A small tree
# of the test's own is built, the way the project's units are (scripts/compiler_cache.cmake, the
# sanitizers, line tables, a precompiled header, a batch in the build folder that includes a
# source by its path from the top), in two clones in different folders through one cache of the
# test's own: the second clone's compiles are all hits, and neither clone's program, its objects
# or the precompiled header hold a folder of the test's, nor does the second clone's sanitizer
# report. Before them a clone built the way the build used the cache before (the depend mode,
# which handed the compiler paths from the root) fills the cache, as a developer's or CI's cache
# is filled: its units must not reach the two clones.
# Run: bash tests/scripts/clone_paths_test.sh <checkout> <scratch folder>
set -u
source_dir=$1
work=$2

command -v ccache >/dev/null || {
  echo "ccache is not installed: there is no compiler cache to share"
  exit 77
}
rm -rf "$work"
mkdir -p "$work/tree/lib"
# A division the sanitizer checks, in a header the batch's source includes.
cat >"$work/tree/lib/divide.h" <<'EOF'
#pragma once
#include <string>
inline int divide(int a, int b) { return a / b; }
EOF
cat >"$work/tree/lib/main.cpp" <<'EOF'
#include <vector>

#include "lib/divide.h"

int main(int argc, char**) {
  const std::vector<int> parts{7, argc - 1};
  return divide(parts[0], parts[1]);
}
EOF
echo "" >"$work/tree/lib/pch.cpp"
cat >"$work/tree/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(clone_paths LANGUAGES CXX)
if(EARLIER)
  # How the build used the cache before: the settings came from the environment.
  set(CMAKE_CXX_COMPILER_LAUNCHER ccache)
else()
  include(${CHECKOUT}/scripts/compiler_cache.cmake)
endif()
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -fsanitize=address,undefined -fno-sanitize-recover=undefined -g1)
add_link_options(-fsanitize=address,undefined)
add_library(probe_pch STATIC lib/pch.cpp)
target_precompile_headers(probe_pch PRIVATE <string> <vector>)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/batches/batch_0.cpp CONTENT "#include \"lib/main.cpp\"\n")
add_executable(probe ${CMAKE_BINARY_DIR}/batches/batch_0.cpp)
target_include_directories(probe PRIVATE ${CMAKE_SOURCE_DIR})
target_precompile_headers(probe REUSE_FROM probe_pch)
EOF

# The cache and its settings are the test's own, never the user's.
export CCACHE_DIR=$work/cache CCACHE_CONFIGPATH=$work/ccache.conf
: >"$CCACHE_CONFIGPATH"
unset CCACHE_BASEDIR CCACHE_DEPEND CCACHE_NODEPEND CCACHE_NAMESPACE CCACHE_DISABLE CCACHE_RECACHE CCACHE_READONLY
failures=()
# build NAME [CMAKE ARGUMENTS]: the tree copied to $work/NAME/clone and built there, with the
# environment build_env adds; its compiler cache's misses in $work/NAME.misses.
build_env=()
build() {
  local name=$1 clone=$work/$1/clone
  shift
  mkdir -p "$work/$name"
  cp -r "$work/tree" "$clone"
  ccache -z >/dev/null
  if ! (cd "$clone" && env "${build_env[@]}" cmake -S . -B build/test -G Ninja -DCHECKOUT="$source_dir" "$@" \
    >"$work/$name.log" 2>&1 && env "${build_env[@]}" cmake --build build/test >>"$work/$name.log" 2>&1); then
    failures+=("the $name clone did not build:"$'\n'"$(cat "$work/$name.log")")
    return 1
  fi
  ccache --print-stats | awk '$1 == "cache_miss" { print $2 }' >"$work/$name.misses"
}
# named NAME: the files of the clone's build that hold a folder of the test's: the program, its
# objects and the precompiled header. Not the precompiled header's own target, whose unit is
# empty and linked nowhere: GCC 12 leaves the folder unmapped in the line tables of a unit whose
# only code is the sanitizer's constructor (scripts/std_pch.cpp, a header compiled alone).
named() {
  local file
  find "$work/$1/clone/build/test" -type f \( -path '*/probe.dir/*.o' -o -name '*.gch' -o -name probe \) |
    while read -r file; do
      grep -q -a -F "$work" "$file" && echo "${file#"$work"/} ($(grep -a -o -F "$work" "$file" | wc -l) times)"
    done
}

build_env=(CCACHE_DEPEND=true CCACHE_BASEDIR="$work/earlier/clone" CCACHE_NOHASHDIR=true
  CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
build earlier -DEARLIER=ON
build_env=()
if build first && build second; then
  [ "$(cat "$work/second.misses")" = 0 ] ||
    failures+=("the second clone compiled $(cat "$work/second.misses") units again instead of taking them from the cache")
  for clone in first second; do
    left=$(named "$clone")
    [ -z "$left" ] || failures+=("the $clone clone's build names a clone's folder: $left")
  done
  report=$("$work/second/clone/build/test/probe" 2>&1)
  if ! grep -q "divide.h:.*division by zero" <<<"$report"; then
    failures+=("the sanitizer did not report the division:"$'\n'"$report")
  elif grep -q -F "$work" <<<"$report"; then
    failures+=("the second clone's sanitizer report names a clone's folder:"$'\n'"$report")
  fi
fi
rm -rf "$work"

if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n\n' "${failures[@]}" >&2
  exit 1
fi
echo "a unit of one clone, taken from the compiler cache by another, names neither"
