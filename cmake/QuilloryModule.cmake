# Helpers that keep every subsystem's build the same: one static library per
# folder under src/, one test executable per folder under tests/.

function(quillory_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
                                           -Wno-missing-field-initializers)
  if(QUILLORY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# quillory_module(<folder> [PUBLIC <targets>...] [PRIVATE <targets>...] [RESOURCES <qrc>...])
# Builds src/<folder>/*.cpp into the static library quillory_<folder>. PUBLIC
# names what the folder's headers include, PRIVATE what only its sources use;
# scripts/check-layers.sh holds every folder to the modules it names here.
function(quillory_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;RESOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    # A folder whose code has not been written yet still passes its dependencies on.
    add_library(quillory_${name} INTERFACE)
    target_include_directories(quillory_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quillory_${name} INTERFACE ${ARG_PUBLIC})
    return()
  endif()
  add_library(quillory_${name} STATIC ${sources} ${ARG_RESOURCES})
  target_include_directories(quillory_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quillory_${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  quillory_warnings(quillory_${name})
endfunction()

# quillory_tests(<folder> [CORE] DEPS <targets>...)
# Builds tests/<folder>/*.cpp into quillory_<folder>_tests and registers it with ctest.
# CORE tests run on Qt Core alone: no widgets, no desktop seams.
function(quillory_tests name)
  cmake_parse_arguments(ARG "CORE" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(quillory_${name}_tests ${sources})
  if(ARG_CORE)
    target_link_libraries(quillory_${name}_tests PRIVATE ${ARG_DEPS} quillory_test_core)
  else()
    target_link_libraries(quillory_${name}_tests PRIVATE ${ARG_DEPS} quillory_test_support)
  endif()
  quillory_warnings(quillory_${name}_tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND quillory_${name}_tests)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
