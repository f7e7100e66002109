# cmake -DTREE=<build tree> [-DSOURCE_DIR=<project>] -P cmake/UnitCheck.cmake
# Writes <tree>/check/units.ninja, which compiles, syntax only, every compile of the tree's
# compile_commands.json (a tree configured with one unit per target, CMAKE_UNITY_BUILD_BATCH_SIZE
# 0) and one more source that includes every header of the project, each beside every other.
# A file-local name two sources of a target share, or one header's name that another header
# declares again, fails there, whichever way a build later cuts the target into units.
cmake_minimum_required(VERSION 3.25)
if(SOURCE_DIR)
  set(source_dir "${SOURCE_DIR}")
else()
  get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
file(READ "${TREE}/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")

set(ninja "rule syntax\n  command = cd $dir && $cmd\n  description = $what\n\n")
set(flags "")
set(defined "")
foreach(i RANGE ${last})
  string(JSON command GET "${commands}" ${i} command)
  string(JSON dir GET "${commands}" ${i} directory)
  string(JSON file GET "${commands}" ${i} file)
  # The meta-object code Qt generates is not ours and holds no names of ours.
  if(file MATCHES "_autogen/")
    continue()
  endif()
  # A source that includes its own meta-object code finds an empty one: the code is only read.
  if(command MATCHES "-I([^ ]+_autogen/include)")
    set(autogen "${CMAKE_MATCH_1}")
    set(sources "${file}")
    if(file MATCHES "/Unity/")
      file(STRINGS "${file}" sources REGEX "^#include \"")
      list(TRANSFORM sources REPLACE "^#include \"(.*)\"$" "\\1")
    endif()
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" mocs REGEX "^#include \"[^\"/]+\\.moc\"")
      foreach(moc IN LISTS mocs)
        string(REGEX REPLACE "^#include \"(.*)\"$" "\\1" moc "${moc}")
        if(NOT EXISTS "${autogen}/${moc}")
          file(WRITE "${autogen}/${moc}" "")
        endif()
      endforeach()
    endforeach()
  endif()
  string(REGEX REPLACE " -o [^ ]+ -c " " -fsyntax-only " command "${command}")
  string(REPLACE "$" "$$" command "${command}")
  file(RELATIVE_PATH what "${TREE}" "${file}")
  string(APPEND ninja "build unit${i}: syntax\n  dir = ${dir}\n  cmd = ${command}\n"
         "  what = ${what}\n")
  # The header source takes every include folder and plain definition any target has; a
  # definition two targets give different values keeps the first. Texts (file names, versions)
  # are for sources, not headers.
  string(REGEX MATCHALL "-I[^ ]+|-isystem [^ ]+|-D[A-Za-z0-9_]+(=[A-Za-z0-9_.]*)?( |$)" options
         "${command}")
  list(TRANSFORM options STRIP)
  foreach(option IN LISTS options)
    if(option MATCHES "^-D([A-Za-z0-9_]+)")
      if(CMAKE_MATCH_1 IN_LIST defined)
        continue()
      endif()
      list(APPEND defined ${CMAKE_MATCH_1})
    endif()
    if(NOT option IN_LIST flags)
      list(APPEND flags "${option}")
    endif()
  endforeach()
endforeach()

# The headers of the libraries and programs; a suite's own headers meet the rest of the suite
# in its unit above.
file(GLOB_RECURSE headers RELATIVE "${source_dir}" "${source_dir}/src/*.h" "${source_dir}/apps/*.h"
     "${source_dir}/tools/*.h")
list(SORT headers)
set(all "// Every header of the project, each beside every other.\n")
foreach(header IN LISTS headers)
  string(APPEND all "#include \"${source_dir}/${header}\"\n")
endforeach()
file(CONFIGURE OUTPUT "${TREE}/check/AllHeaders.cpp" CONTENT "${all}" @ONLY)
string(REGEX MATCH "^[^ ]+" compiler "${command}")
# The project's own warnings, as every target has them.
string(REGEX MATCHALL " -W[^ ]+" warnings "${command}")
list(JOIN warnings "" warnings)
list(JOIN flags " " flags)
string(APPEND ninja "build headers: syntax\n  dir = ${TREE}/check\n"
       "  cmd = ${compiler} ${flags} ${warnings} -fPIC -std=c++20 -fsyntax-only AllHeaders.cpp\n"
       "  what = every header\n")
file(WRITE "${TREE}/check/units.ninja" "${ninja}")
