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
# The demo (app/) stands in two wings beside its core:
#
#   app/main.cpp  app/mainloop.cpp   the start-up and the frame loop
#   app/scenes/   app/capture/       the wings
#   app/ (the rest)                  the core: timeline, loading, window, ...
#
# A wing includes the core and itself, never the other wing. The core
# includes no wing and nothing of the start-up. The start-up reaches a wing
# only through the wing's one public header (app/scenes/scenes.h,
# app/capture/capture.h). A folder under app/ that is no wing is an error.
# And inside the demo no module (a header with the source of the same name)
# may reach itself through the includes of others: a loop of modules, in the
# core or inside a wing, is an error as well.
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

# ---- The demo's wings ----------------------------------------------------------------

set(APP_STARTUP app/main.cpp app/mainloop.cpp app/mainloop.h)
set(APP_WINGS scenes capture)
set(APP_PUBLIC_scenes app/scenes/scenes.h)
set(APP_PUBLIC_capture app/capture/capture.h)
# Folders whose modules may form no loop.
set(LOOP_FREE app)

# The part of the demo a file of it belongs to: startup, core, or a wing's
# name; "none" for a folder under app/ that is no wing.
function(app_part path out)
  if(path IN_LIST APP_STARTUP)
    set(${out} startup PARENT_SCOPE)
  elseif(path MATCHES "^app/([^/]+)/")
    if(CMAKE_MATCH_1 IN_LIST APP_WINGS)
      set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
    else()
      set(${out} none PARENT_SCOPE)
    endif()
  else()
    set(${out} core PARENT_SCOPE)
  endif()
endfunction()

if(IS_DIRECTORY ${ROOT}/app)
  file(GLOB_RECURSE app_sources RELATIVE ${ROOT} ${ROOT}/app/*.h ${ROOT}/app/*.hpp ${ROOT}/app/*.cpp
       ${ROOT}/app/*.c)
  set(unplaced)
  foreach(source IN LISTS app_sources)
    app_part(${source} from)
    if(from STREQUAL "none")
      string(REGEX REPLACE "^(app/[^/]+)/.*" "\\1" folder "${source}")
      list(APPEND unplaced ${folder})
      continue()
    endif()
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${include}")
      app_part(${target} to)
      if(from STREQUAL to OR to STREQUAL "core" OR to STREQUAL "none")
        continue()
      endif()
      if(to STREQUAL "startup")
        list(APPEND PROBLEMS "${source}: the demo's ${from} includes the start-up (${target})")
      elseif(from STREQUAL "core")
        list(APPEND PROBLEMS "${source}: the demo's core includes the ${to} wing (${target})")
      elseif(from STREQUAL "startup")
        if(NOT target IN_LIST APP_PUBLIC_${to})
          set(header ${APP_PUBLIC_${to}})
          list(APPEND PROBLEMS "${source}: the start-up reaches the ${to} wing past ${header} (${target})")
        endif()
      else()
        list(APPEND PROBLEMS "${source}: the ${from} wing includes the ${to} wing (${target})")
      endif()
    endforeach()
  endforeach()
  if(unplaced)
    list(REMOVE_DUPLICATES unplaced)
    foreach(folder IN LISTS unplaced)
      list(APPEND PROBLEMS "${folder}/: a folder of the demo in no wing; place it in cmake/CheckLayering.cmake")
    endforeach()
  endif()
endif()

# ---- Loops of modules ----------------------------------------------------------------
#
# A module is a header and the source of the same name (app/x.h, app/x.cpp);
# it points at every module whose header one of its files includes. Modules
# that point at no module still standing are taken away until none is left,
# then those that no module still standing points at: whatever stands after
# that lies on a loop or between two.

foreach(dir IN LISTS LOOP_FREE)
  if(NOT IS_DIRECTORY ${ROOT}/${dir})
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.hpp
       ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.c)
  set(modules)
  foreach(source IN LISTS sources)
    string(REGEX REPLACE "\\.[^./]+$" "" module "${source}")
    string(MAKE_C_IDENTIFIER "${module}" id)
    if(NOT module IN_LIST modules)
      list(APPEND modules ${module})
      set(POINTS_${id})
    endif()
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${dir}/")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\\.[^.\"]+\".*" "\\1" target
                           "${include}")
      if(NOT target STREQUAL module)
        list(APPEND POINTS_${id} ${target})
      endif()
    endforeach()
  endforeach()
  set(standing ${modules})
  foreach(direction out in)
    set(changed TRUE)
    while(changed)
      set(changed FALSE)
      set(kept)
      foreach(module IN LISTS standing)
        string(MAKE_C_IDENTIFIER "${module}" id)
        set(linked FALSE)
        if(direction STREQUAL "out")
          foreach(target IN LISTS POINTS_${id})
            if(target IN_LIST standing)
              set(linked TRUE)
              break()
            endif()
          endforeach()
        else()
          foreach(other IN LISTS standing)
            string(MAKE_C_IDENTIFIER "${other}" oid)
            if(module IN_LIST POINTS_${oid})
              set(linked TRUE)
              break()
            endif()
          endforeach()
        endif()
        if(linked)
          list(APPEND kept ${module})
        else()
          set(changed TRUE)
        endif()
      endforeach()
      set(standing ${kept})
    endwhile()
  endforeach()
  if(standing)
    list(JOIN standing ", " names)
    list(APPEND PROBLEMS "${dir}/: modules that include each other in a loop: ${names}")
  endif()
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
