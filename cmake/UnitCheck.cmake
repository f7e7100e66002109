# cmake -DTREE=<build tree> [-DSOURCE_DIR=<project>] [-DLAUNCHER=<ccache>] [-DCHANGED=<list>]
#   [-DRECORD=<.units-proved>] -P cmake/UnitCheck.cmake
# Writes <tree>/check/units.ninja from the tree's compile_commands.json (a tree built source by
# source, CMAKE_UNITY_BUILD OFF). Its compiles, syntax only, are the two halves of what the units
# of eight need:
#  - every source on its own, and every header on its own, so that none leans on what a
#    neighbour in its unit happens to include before it;
#  - each target's sources as one unit, and every header of the libraries and programs beside
#    every other, so that a file-local name two sources share, or a name two headers declare,
#    fails whichever way a build later cuts the target into units.
# Each compile leaves a stamp and the list of files it read: ninja repeats it only when one of
# them, or the compile itself, changed. `changed` is the part of the first half that proves the
# files CHANGED lists (paths in the project, one a line), and every file whose compile differs from
# the one RECORD names for its target: <tree>/check/flags.list names each target's compile.
cmake_minimum_required(VERSION 3.25)
if(SOURCE_DIR)
  set(source_dir "${SOURCE_DIR}")
else()
  get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
file(REAL_PATH "${source_dir}" source_dir)
set(check "${TREE}/check")
if(CHANGED)
  # Read as UTF-8, as every list of paths here: else a name outside ASCII is cut in two.
  file(STRINGS "${CHANGED}" changed_files ENCODING UTF-8)
  foreach(path IN LISTS changed_files)
    set(changed_${path} TRUE)
  endforeach()
endif()
set(changed "")
# The compile each target had at the last whole proof: a file compiled with other flags (a
# definition or an include folder less) is proved again, whatever its text.
set(recorded FALSE)
if(RECORD AND EXISTS "${RECORD}")
  file(STRINGS "${RECORD}" lines REGEX "^flags [^ ]+ [0-9a-f]+$")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^flags ([^ ]+) ([0-9a-f]+)$" "\\1;\\2" line "${line}")
    list(GET line 0 name)
    list(GET line 1 digest)
    set(recorded_${name} "${digest}")
    set(recorded TRUE)
  endforeach()
endif()
file(REAL_PATH "${TREE}" real_tree)
# A compile as every clone of the project has it, whatever folder the clone is in. A definition
# counts by its name: its value is the build's number or a path, new with every commit.
function(compile_digest var text)
  string(REGEX REPLACE "(-D[A-Za-z0-9_]+)=[^ ]*" "\\1" text "${text}")
  foreach(path IN ITEMS "${TREE}" "${real_tree}")
    string(REPLACE "${path}" "<tree>" text "${text}")
  endforeach()
  foreach(path IN ITEMS "${SOURCE_DIR}" "${source_dir}")
    if(path)
      string(REPLACE "${path}" "<source>" text "${text}")
    endif()
  endforeach()
  string(SHA1 digest "${text}")
  set(${var} "${digest}" PARENT_SCOPE)
endfunction()

# Writes a generated source only when its text changes: a new time stamp would repeat its check.
function(write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()

# The compile database holds one object per source, its members one to a line. Reading it with
# string(JSON) parses the whole text again for every member, a minute for a project this size.
file(STRINGS "${TREE}/compile_commands.json" members ENCODING UTF-8
     REGEX "^  \"(command|file)\": ")
set(commands "")
set(files "")
foreach(member IN LISTS members)
  string(REGEX REPLACE "^  \"([a-z]+)\": \"(.*)\",?$" "\\1" key "${member}")
  string(REGEX REPLACE "^  \"([a-z]+)\": \"(.*)\",?$" "\\2" value "${member}")
  # JSON's escapes: \\ and \" are the only ones a path or a compile of ours holds.
  string(REPLACE "\\\\" "<backslash>" value "${value}")
  string(REPLACE "\\\"" "\"" value "${value}")
  string(REPLACE "<backslash>" "\\" value "${value}")
  if(key STREQUAL "command")
    list(APPEND commands "${value}")
  else()
    list(APPEND files "${value}")
  endif()
endforeach()

# A path as ninja reads it in a build line, where a space or a colon would end it.
function(ninja_path var path)
  string(REPLACE "$" "$$" path "${path}")
  string(REPLACE " " "$ " path "${path}")
  string(REPLACE ":" "$:" path "${path}")
  set(${var} "${path}" PARENT_SCOPE)
endfunction()
ninja_path(ncheck "${check}")

# What a failed compile means, told after the compiler's own words.
set(ninja [=[
alone = does not compile on its own (above). It uses a name that only a file it does not include (or includes after the use) declares; in a unit of eight that file's neighbours hide this until a new source moves it to the front. Include what it uses.
together = do not compile as one unit (above). Two of them give one name two meanings (a file-local name of two sources, or a name two headers declare): give each its own name, or move a helper two sources share into a header. Or one of them uses a name that no file before it declares: then it does not compile on its own either, and the check of it alone names it.

rule syntax
  command = @launcher@$compiler @$out.rsp -fsyntax-only -MD -MF $out.d -MT $out $in && touch $out || { echo "check-units: $what $why"; exit 1; }
  rspfile = $out.rsp
  rspfile_content = $flags
  depfile = $out.d
  deps = gcc
  description = $how $what

]=])
# Through the compiler cache, as the builds compile: a new clone of the project repeats no check
# another clone has passed with the same files. The compiles run where ninja runs, so that the
# cache writes the files each read as paths ninja finds.
if(LAUNCHER)
  string(REPLACE "@launcher@" "${LAUNCHER} " ninja "${ninja}")
else()
  string(REPLACE "@launcher@" "" ninja "${ninja}")
endif()

list(LENGTH files count)
math(EXPR last "${count} - 1")
set(targets "")
set(alone "")
set(together "")
set(folders "")
set(union "")
set(defined "")
foreach(i RANGE ${last})
  list(GET commands ${i} command)
  list(GET files ${i} file)
  file(REAL_PATH "${file}" file)
  # The meta-object code Qt generates is not ours and holds no names of ours.
  if(file MATCHES "_autogen/")
    continue()
  endif()
  # A path with a space stands in double quotes.
  if(NOT command MATCHES
     "^(\"[^\"]*\"|[^ ]+) (.*) -o \"?([^ \"]*/)?CMakeFiles/([^/ ]+)\\.dir/.+ -c .+$")
    message(FATAL_ERROR "check-units: cannot read the compile of ${file}: ${command}")
  endif()
  set(compiler "${CMAKE_MATCH_1}")
  set(flags "${CMAKE_MATCH_2}")
  set(target "${CMAKE_MATCH_4}")
  set(compiler_${i} "${compiler}")
  set(flags_${i} "${flags}")
  # A source that includes its own meta-object code finds an empty one: the code is only read.
  set(autogen "")
  if(flags MATCHES "-I\"([^\"]+_autogen/include)\"")
    set(autogen "${CMAKE_MATCH_1}")
  elseif(flags MATCHES "-I([^ ]+_autogen/include)")
    set(autogen "${CMAKE_MATCH_1}")
  endif()
  if(autogen)
    file(STRINGS "${file}" mocs REGEX "^#include \"[^\"/]+\\.moc\"")
    foreach(moc IN LISTS mocs)
      string(REGEX REPLACE "^#include \"(.*)\"$" "\\1" moc "${moc}")
      if(NOT EXISTS "${autogen}/${moc}")
        file(WRITE "${autogen}/${moc}" "")
      endif()
    endforeach()
  endif()
  string(REPLACE "$" "$$" flags "${flags}")
  file(RELATIVE_PATH what "${source_dir}" "${file}")
  ninja_path(nwhat "${what}")
  ninja_path(nfile "${file}")
  string(APPEND alone " ${ncheck}/alone/${target}/${nwhat}.ok")
  if(changed_${what})
    string(APPEND changed " ${ncheck}/alone/${target}/${nwhat}.ok")
  endif()
  string(APPEND ninja "build ${ncheck}/alone/${target}/${nwhat}.ok: syntax ${nfile}\n"
         "  how = alone\n  why = $alone\n"
         "  compiler = ${compiler}\n  flags = ${flags}\n  what = ${what}\n")

  # The sources of each target in their order, and the compile that reads them.
  if(NOT target IN_LIST targets)
    list(APPEND targets ${target})
    set(target_${target}_compiler "${compiler}")
    set(target_${target}_flags "${flags}")
    set(target_${target}_sources "")
  endif()
  set(target_of_${i} ${target})
  compile_digest(digest "${compiler} ${flags}")
  list(APPEND target_${target}_digests ${digest})
  if(NOT changed_${what})
    string(APPEND target_${target}_unchanged " ${ncheck}/alone/${target}/${nwhat}.ok")
  endif()
  file(RELATIVE_PATH include "${check}/units" "${file}")
  string(APPEND target_${target}_sources "#include \"${include}\"\n")

  # A header is compiled with the flags of its own source, or else of the sources of its
  # folder, or of the nearest folder above it that has sources.
  get_filename_component(folder "${file}" DIRECTORY)
  if(NOT DEFINED folder_${folder})
    set(folder_${folder} ${i})
  endif()
  string(REGEX REPLACE "\\.[^./]+$" "" stem "${file}")
  set(stem_${stem} ${i})

  # The header source takes every include folder and plain definition any target has; a
  # definition two targets give different values keeps the first. Texts (file names, versions)
  # are for sources, not headers.
  set(pattern "-I\"[^\"]*\"|-I[^ ]+|-isystem \"[^\"]*\"|-isystem [^ ]+")
  string(REGEX MATCHALL "${pattern}|-D[A-Za-z0-9_]+(=[A-Za-z0-9_.]*)?( |$)" options "${flags}")
  list(TRANSFORM options STRIP)
  foreach(option IN LISTS options)
    if(option MATCHES "^-D([A-Za-z0-9_]+)")
      if(CMAKE_MATCH_1 IN_LIST defined)
        continue()
      endif()
      list(APPEND defined ${CMAKE_MATCH_1})
    endif()
    if(NOT option IN_LIST union)
      list(APPEND union "${option}")
    endif()
  endforeach()
endforeach()

# Each target's compile, and the include folders a header without a source of its own finds.
set(flags_list "")
set(reflagged "")
foreach(target IN LISTS targets)
  list(REMOVE_DUPLICATES target_${target}_digests)
  list(SORT target_${target}_digests)
  string(SHA1 digest "${target_${target}_digests}")
  string(APPEND flags_list "flags ${target} ${digest}\n")
  if(recorded AND NOT "${recorded_${target}}" STREQUAL digest)
    set(reflagged_${target} TRUE)
    list(APPEND reflagged ${target})
    string(APPEND changed "${target_${target}_unchanged}")
  endif()
endforeach()
set(union_folders "")
foreach(option IN LISTS union)
  if(option MATCHES "^-I|^-isystem ")
    list(APPEND union_folders "${option}")
  endif()
endforeach()
compile_digest(digest "${union_folders}")
string(APPEND flags_list "flags +headers ${digest}\n")
set(refoldered FALSE)
if(recorded AND NOT "${recorded_+headers}" STREQUAL digest)
  set(refoldered TRUE)
  list(APPEND reflagged "the headers without a source of their own")
endif()
if(CHANGED AND reflagged)
  list(JOIN reflagged ", " reflagged)
  message(NOTICE "check-units: proving alone as well every file compiled otherwise than at the "
          "last whole proof: ${reflagged}")
endif()
write_if_changed("${check}/flags.list" "${flags_list}")

foreach(target IN LISTS targets)
  # A target of one source was compiled on its own above.
  string(REGEX MATCHALL "\n" lines "${target_${target}_sources}")
  list(LENGTH lines lines)
  if(lines LESS 2)
    continue()
  endif()
  set(unit "// Every source of ${target}, each beside every other.\n")
  # Every source is an included file here, and the compiler warns of a class of one that uses its
  # file-local types as of one a header defines: the units of eight silence it too.
  write_if_changed("${check}/units/${target}.cpp" "${unit}${target_${target}_sources}")
  string(APPEND together " ${ncheck}/units/${target}.ok")
  string(APPEND ninja "build ${ncheck}/units/${target}.ok: syntax ${ncheck}/units/${target}.cpp\n"
         "  how = together\n  why = $together\n"
         "  compiler = ${target_${target}_compiler}\n"
         "  flags = ${target_${target}_flags} -Wno-subobject-linkage\n"
         "  what = the sources of ${target}\n")
endforeach()

file(GLOB_RECURSE headers RELATIVE "${source_dir}" "${source_dir}/src/*.h" "${source_dir}/apps/*.h"
     "${source_dir}/tools/*.h" "${source_dir}/tests/*.h" "${source_dir}/bench/*.h")
list(SORT headers)
set(all "// Every header of the libraries and programs, each beside every other.\n")
foreach(header IN LISTS headers)
  file(REAL_PATH "${source_dir}/${header}" path)
  if(header MATCHES "^(src|apps|tools)/")
    file(RELATIVE_PATH include "${check}" "${path}")
    string(APPEND all "#include \"${include}\"\n")
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  string(REGEX REPLACE "\\.[^./]+$" "" stem "${path}")
  if(DEFINED stem_${stem})
    set(i ${stem_${stem}})
  else()
    while(NOT DEFINED folder_${folder})
      get_filename_component(parent "${folder}" DIRECTORY)
      if(parent STREQUAL folder)
        message(FATAL_ERROR "check-units: no target compiles ${header} or a source beside it")
      endif()
      set(folder "${parent}")
    endwhile()
    set(i ${folder_${folder}})
  endif()
  set(compiler "${compiler_${i}}")
  set(flags "${flags_${i}}")
  # A header without a source of its own may serve targets other than its folder's (the suites'
  # mains beside a library of helpers without Qt): it finds what any target finds. A folder
  # more to search makes no missing include good, it only finds the file one names.
  if(NOT DEFINED stem_${stem})
    foreach(option IN LISTS union)
      string(FIND " ${flags} " " ${option} " found)
      if(option MATCHES "^-I|^-isystem " AND found EQUAL -1)
        string(APPEND flags " ${option}")
      endif()
    endforeach()
  endif()
  string(REPLACE "$" "$$" flags "${flags}")
  get_filename_component(stub "${check}/alone/${header}" DIRECTORY)
  file(RELATIVE_PATH include "${stub}" "${path}")
  write_if_changed("${check}/alone/${header}.cpp" "#include \"${include}\"\n")
  ninja_path(nheader "${header}")
  string(APPEND alone " ${ncheck}/alone/${nheader}.ok")
  set(owner ${target_of_${i}})
  if(changed_${header} OR reflagged_${owner} OR (refoldered AND NOT DEFINED stem_${stem}))
    string(APPEND changed " ${ncheck}/alone/${nheader}.ok")
  endif()
  string(APPEND ninja
         "build ${ncheck}/alone/${nheader}.ok: syntax ${ncheck}/alone/${nheader}.cpp\n"
         "  how = alone\n  why = $alone\n"
         "  compiler = ${compiler}\n  flags = ${flags}\n  what = ${header}\n")
endforeach()

write_if_changed("${check}/AllHeaders.cpp" "${all}")
# The project's own warnings, as every target has them.
string(REGEX MATCHALL " -W[^ ]+" warnings "${flags}")
list(JOIN warnings "" warnings)
list(JOIN union " " union)
string(APPEND ninja "build ${ncheck}/headers.ok: syntax ${ncheck}/AllHeaders.cpp\n"
       "  how = together\n  why = $together\n"
       "  compiler = ${compiler}\n"
       "  flags = ${union}${warnings} -fPIC -std=c++20\n"
       "  what = the headers of the libraries and programs\n")
string(APPEND together " ${ncheck}/headers.ok")
# `ninja alone` or `ninja together` runs one half.
string(APPEND ninja "build alone: phony${alone}\nbuild together: phony${together}\n"
       "build changed: phony${changed}\n"
       "default alone together\n")
write_if_changed("${check}/units.ninja" "${ninja}")
