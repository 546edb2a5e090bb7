# Runs the folder-order check on small trees written here, one per case:
# each names its files, whether the check must pass, and a text its report
# must hold.
cmake_minimum_required(VERSION 3.25)

set(failures 0)

# tree_case(NAME <name> PASS|FAIL EXPECT <text> FILES <path> <include> ...)
# writes each path with one #include line of the given folder/file.
function(tree_case)
  cmake_parse_arguments(C "PASS;FAIL" "NAME;EXPECT" "FILES" ${ARGN})
  set(root ${WORK}/${C_NAME})
  file(REMOVE_RECURSE ${root})
  list(LENGTH C_FILES n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET C_FILES ${i} path)
    list(GET C_FILES ${j} include)
    file(WRITE ${root}/${path} "// ${C_NAME}\n#include <cstdio>\n  #include \"${include}\"\nint x;\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(report "${out}${err}")
  set(ok TRUE)
  if(C_PASS AND NOT rc EQUAL 0)
    set(ok FALSE)
  elseif(C_FAIL AND rc EQUAL 0)
    set(ok FALSE)
  endif()
  string(FIND "${report}" "${C_EXPECT}" at)
  if(at EQUAL -1)
    set(ok FALSE)
  endif()
  if(NOT ok)
    message(NOTICE "case ${C_NAME}: exit ${rc}, expected text \"${C_EXPECT}\" in:\n${report}")
    math(EXPR f "${failures} + 1")
    set(failures ${f} PARENT_SCOPE)
  endif()
endfunction()

tree_case(NAME downward PASS EXPECT "folder order kept"
          FILES app/a.cpp layers/ife.h  layers/ife.cpp texcache/texcache.h
                texcache/texcache.cpp base/sys.h  tools/x/main.cpp app/a.h
                tests/app/t.cpp app/a.h  content/c.cpp tools/x/y.h)
tree_case(NAME same_floor_one_way PASS EXPECT "folder order kept"
          FILES widget/w.cpp fr/fr.h  engine3d/e.cpp fr/fr.h  fr/fr.cpp base/sys.h)
tree_case(NAME upward FAIL EXPECT "texcache/texcache.cpp: texcache/ includes app/, which stands above it"
          FILES texcache/texcache.cpp app/demo_window.h  app/a.cpp texcache/texcache.h)
tree_case(NAME base_reaching_up FAIL EXPECT "base/log.cpp: base/ includes wm/"
          FILES base/log.cpp wm/wm.h)
tree_case(NAME into_tests FAIL EXPECT "tools/t/m.cpp: tools/ includes tests/"
          FILES tools/t/m.cpp tests/common/scratch.h)
tree_case(NAME cycle_on_a_floor FAIL EXPECT "include each other"
          FILES wm/wm.cpp tm/tm.h  tm/tm.cpp wm/wm.h)
tree_case(NAME build_folder PASS EXPECT "folder order kept"
          FILES build-asan/CMakeCache.txt base/sys.h  build-asan/generated/g.h app/a.h
                app/a.cpp base/sys.h)
tree_case(NAME unplaced_folder FAIL EXPECT "physics/: a folder of sources with no floor"
          FILES physics/p.cpp base/sys.h)

# The demo's wings: core below, the scenes and the capture beside each other
# above it, the start-up on top reaching each wing through its one header.
tree_case(NAME wings_kept PASS EXPECT "folder order kept"
          FILES app/scenes/scene_a.cpp app/scenes/scene_util.h  app/scenes/scene_util.h app/loading.h
                app/capture/capture.cpp app/demo.h  app/capture/capture.h app/timeline.h
                app/main.cpp app/scenes/scenes.h  app/mainloop.cpp app/capture/capture.h
                app/loading.cpp app/demo.h  tests/app/t.cpp app/scenes/scene_util.h)
tree_case(NAME core_calls_a_scene FAIL
          EXPECT "app/loading.cpp: the demo's core includes the scenes wing (app/scenes/scene_steps.h)"
          FILES app/loading.cpp app/scenes/scene_steps.h  app/scenes/scene_steps.h app/loading.h)
tree_case(NAME wing_to_wing FAIL
          EXPECT "app/capture/capture.cpp: the capture wing includes the scenes wing (app/scenes/scenes.h)"
          FILES app/capture/capture.cpp app/scenes/scenes.h)
tree_case(NAME startup_past_the_header FAIL
          EXPECT "app/mainloop.cpp: the start-up reaches the scenes wing past app/scenes/scenes.h (app/scenes/scene_util.h)"
          FILES app/mainloop.cpp app/scenes/scene_util.h)
tree_case(NAME core_includes_startup FAIL
          EXPECT "app/timeline.cpp: the demo's core includes the start-up (app/mainloop.h)"
          FILES app/timeline.cpp app/mainloop.h)
tree_case(NAME app_folder_in_no_wing FAIL EXPECT "app/effects/: a folder of the demo in no wing"
          FILES app/effects/e.cpp app/demo.h)
# Two core modules calling each other through their headers (the window's
# box and the dialog), and a loop of three headers inside the scenes.
tree_case(NAME core_modules_loop FAIL
          EXPECT "app/: modules that include each other in a loop: app/demo_window, app/dialog"
          FILES app/demo_window.cpp app/dialog.h  app/dialog.cpp app/demo_window.h
                app/error.cpp app/dialog.h)
tree_case(NAME scene_headers_loop FAIL
          EXPECT "app/: modules that include each other in a loop: app/scenes/a, app/scenes/b, app/scenes/c"
          FILES app/scenes/a.h app/scenes/b.h  app/scenes/b.h app/scenes/c.h  app/scenes/c.h app/scenes/a.h
                app/scenes/d.cpp app/scenes/a.h)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the folder-order check went wrong")
endif()
message(STATUS "every case of the folder-order check as expected")
