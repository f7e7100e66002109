# shellcheck shell=bash disable=SC2154,SC2034
# What the tests of scripts/check-units share: small projects of two targets each ("pair": a.cpp
# and b.cpp, "single": c.cpp), the check run on one, and what a run is expected to do. The
# caller sets $root (the checkout) and $work (a folder of its own).

# project NAME A B C LAMP FAN: the sources a.cpp, b.cpp, c.cpp and the headers lamp.h, fan.h.
project() {
  local dir=$work/$1
  rm -rf "$dir" && mkdir -p "$dir/src"
  cat >"$dir/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(unitcheck CXX)
set(CMAKE_CXX_STANDARD 20)
add_library(pair STATIC src/a.cpp src/b.cpp)
add_library(single STATIC src/c.cpp)
target_include_directories(pair PUBLIC src)
target_include_directories(single PUBLIC src)
CMAKE
  printf '%s\n' "$2" >"$dir/src/a.cpp"
  printf '%s\n' "$3" >"$dir/src/b.cpp"
  printf '%s\n' "$4" >"$dir/src/c.cpp"
  printf '#pragma once\n%s\n' "$5" >"$dir/src/lamp.h"
  printf '#pragma once\n%s\n' "$6" >"$dir/src/fan.h"
}

# check NAME: runs the check on the project (the halves $halves names, both when it is empty);
# its output in $output, its exit status in $status.
halves=
check() {
  status=0
  # shellcheck disable=SC2086
  output=$(UNITS_SOURCE=$work/$1 UNITS_TREE=$work/$1/build/units JOBS=1 CCACHE_DIR=$work/cache \
    CCACHE_BASEDIR=$work/$1 "$root/scripts/check-units" $halves 2>&1) || status=$?
}

# expect NAME fails|passes [TEXT the output names]
expect() {
  check "$1"
  if [ "$2" = fails ] && [ $status -eq 0 ]; then
    echo "$1: the check passed"; failed=1
  elif [ "$2" = passes ] && [ $status -ne 0 ]; then
    echo "$1: the check failed:"; echo "$output"; failed=1
  elif [ -n "${3:-}" ] && ! grep -qF "$3" <<<"$output"; then
    echo "$1: the failure does not name $3:"; echo "$output"; failed=1
  fi
}

# compiles NAME EXPECTED: a run of the check on the project repeats exactly the compiles
# EXPECTED lists (one description a line, sorted; empty for none).
compiles() {
  check "$1"
  local ran
  ran=$(sed -n 's/^\[[0-9]*\/[0-9]*\] //p' <<<"$output" | sort)
  if [ $status -ne 0 ] || [ "$ran" != "$2" ]; then
    echo "$1: the run repeated"; echo "$ran"; echo "instead of"; echo "$2"; echo "$output"
    failed=1
  fi
}
