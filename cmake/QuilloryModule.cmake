# Helpers that keep every subsystem's build the same: one static library per
# folder under src/, one test executable per folder under tests/.

function(quillory_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                                           -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wshadow-uncaptured-local)
  else()
    target_compile_options(${target} PRIVATE -Wshadow=local)
  endif()
  if(QUILLORY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# quillory_include_root(<module> <links>...)
# The include root of quillory_<module>: a folder under the build tree that
# holds only symbolic links named by <links> (pairs of a path inside the root
# and the source it stands for). A target sees a module's headers only when it
# links the module, so an include that runs against the layers fails to compile
# however it is written, while every "folder/Header.h" spelling still works.
function(quillory_include_root name)
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  while(ARGN)
    list(POP_FRONT ARGN link source)
    get_filename_component(parent ${root}/${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${root}/${link} SYMBOLIC)
  endwhile()
  set(quillory_include_root ${root} PARENT_SCOPE)
endfunction()

# quillory_module(<folder> [PUBLIC <targets>...] [PRIVATE <targets>...] [RESOURCES <qrc>...])
# Builds src/<folder>/*.cpp into the static library quillory_<folder>, whose
# include root shows src/<folder> alone. PUBLIC names what the folder's headers
# include, PRIVATE what only its sources use; scripts/check-layers.sh holds
# every folder to the modules it names here.
function(quillory_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;RESOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  quillory_include_root(${name} ${name} ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(quillory_${name} STATIC ${sources} ${ARG_RESOURCES})
  target_include_directories(quillory_${name} PUBLIC ${quillory_include_root})
  target_link_libraries(quillory_${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  quillory_warnings(quillory_${name})
endfunction()

# The test entries whose processes load the machine most; the X11 entries
# never run beside them.
set(quillory_heavy_suites editor delivery app agent_mcp_client)

# quillory_tests(<folder> [CORE] DEPS <targets>...)
# Builds tests/<folder>/*.cpp into quillory_<folder>_tests and registers it
# with ctest. CORE tests run on Qt Core alone: no widgets, no desktop seams.
# Files named *X11Test.cpp open real windows: they go into
# quillory_<folder>_x11_tests instead, whose tests share one Xvfb, registered
# as <folder>_x11 with a lock that keeps it apart from the heavy entries.
function(quillory_tests name)
  cmake_parse_arguments(ARG "CORE" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  set(x11_sources ${sources})
  list(FILTER x11_sources INCLUDE REGEX "X11Test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "X11Test\\.cpp$")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(support ${PROJECT_SOURCE_DIR}/tests/support)
  if(ARG_CORE)
    add_executable(quillory_${name}_tests ${sources})
    target_link_libraries(quillory_${name}_tests PRIVATE ${ARG_DEPS} quillory_test_core)
  else()
    add_executable(quillory_${name}_tests ${sources} ${support}/TestMain.cpp)
    target_link_libraries(quillory_${name}_tests PRIVATE ${ARG_DEPS} quillory_test_support)
  endif()
  quillory_warnings(quillory_${name}_tests)
  add_test(NAME ${name} COMMAND quillory_${name}_tests)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} RESOURCE_LOCK ${name}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(x11_sources)
    # Headers and helpers (files not named *Test.cpp or *Tests.cpp) serve both.
    list(FILTER sources EXCLUDE REGEX "Tests?\\.cpp$")
    add_executable(quillory_${name}_x11_tests ${x11_sources} ${sources} ${support}/X11TestMain.cpp
                                              ${support}/XvfbServer.cpp ${support}/XvfbServer.h)
    target_link_libraries(quillory_${name}_x11_tests PRIVATE ${ARG_DEPS} quillory_test_support
                                                             PkgConfig::XCB)
    quillory_warnings(quillory_${name}_x11_tests)
    add_test(NAME ${name}_x11 COMMAND quillory_${name}_x11_tests)
    set_tests_properties(${name}_x11 PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                         RESOURCE_LOCK "x11;${quillory_heavy_suites}"
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
