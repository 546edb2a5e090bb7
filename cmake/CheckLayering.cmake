# The folders of the tree stand on floors, and a folder includes only folders
# on its own floor or below:
#
#   tools
#   app
#   fr  widget  engine3d
#   layers
#   texcache  vcap
#   wm  tm
#   tl  gl  zss
#   base
#
# content/, tests/, bench/ and fuzz/ stand beside the tree: they may include
# anything they build or test, and no folder of the tree includes them. Two
# folders on one floor may use each other in one direction only. A folder
# that holds sources but has no floor yet is an error too, so a new subsystem
# cannot slip in without being placed.
#
#   cmake -DROOT=<source tree> -P CheckLayering.cmake
#
# prints one line per include that breaks the order ("app/x.cpp:3: ...") and
# fails when there is any.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "CheckLayering: set ROOT to the source tree")
endif()

set(FLOORS "base" "tl gl zss" "wm tm" "texcache vcap" "layers" "fr widget engine3d" "app" "tools")
set(BESIDE content tests bench fuzz)
# Folders that hold no C++ of the program: build files, scripts, documents.
set(OUTSIDE cmake scripts build rel .git .ci)

set(floor 0)
set(KNOWN)
foreach(line IN LISTS FLOORS)
  string(REPLACE " " ";" dirs "${line}")
  foreach(dir IN LISTS dirs)
    set(FLOOR_${dir} ${floor})
    list(APPEND KNOWN ${dir})
  endforeach()
  math(EXPR floor "${floor} + 1")
endforeach()
foreach(dir IN LISTS BESIDE)
  set(FLOOR_${dir} ${floor})
endforeach()

set(PROBLEMS)
set(EDGES)
file(GLOB TOP LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
foreach(dir IN LISTS TOP)
  if(NOT IS_DIRECTORY ${ROOT}/${dir} OR dir IN_LIST OUTSIDE OR dir IN_LIST BESIDE)
    continue()
  endif()
  # A build folder of any name (make sanitize, make fuzz and make release
  # make their own beside the sources) holds generated files, not the tree's.
  if(EXISTS ${ROOT}/${dir}/CMakeCache.txt)
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.hpp
       ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.c)
  if(NOT sources)
    continue()
  endif()
  if(NOT dir IN_LIST KNOWN)
    list(APPEND PROBLEMS "${dir}/: a folder of sources with no floor; place it in cmake/CheckLayering.cmake and the README")
    continue()
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    set(number 0)
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/.*" "\\1" target "${include}")
      if(target STREQUAL dir OR NOT DEFINED FLOOR_${target})
        continue()
      endif()
      if(FLOOR_${target} GREATER FLOOR_${dir})
        list(APPEND PROBLEMS "${source}: ${dir}/ includes ${target}/, which stands above it")
      elseif(FLOOR_${target} EQUAL FLOOR_${dir})
        list(APPEND EDGES "${dir}>${target}")
        set(WHERE_${dir}_${target} ${source})
      endif()
    endforeach()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES EDGES)
foreach(edge IN LISTS EDGES)
  string(REPLACE ">" ";" pair "${edge}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  if("${to}>${from}" IN_LIST EDGES AND from STRLESS to)
    list(APPEND PROBLEMS
         "${WHERE_${from}_${to}}: ${from}/ and ${to}/ include each other (${WHERE_${to}_${from}})")
  endif()
endforeach()

if(PROBLEMS)
  list(LENGTH PROBLEMS count)
  foreach(problem IN LISTS PROBLEMS)
    message(NOTICE "${problem}")
  endforeach()
  message(FATAL_ERROR "${count} include(s) against the folder order")
endif()
message(STATUS "folder order kept")
