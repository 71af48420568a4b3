# Build helpers shared by every folder. Sources are globbed so that adding a
# file never means editing a CMakeLists.txt.

set(NORVALE_SRC_ROOT ${CMAKE_SOURCE_DIR}/src)

add_library(norvale_warnings INTERFACE)
target_compile_options(norvale_warnings INTERFACE
  -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor> -Wno-missing-field-initializers
  $<$<BOOL:${NORVALE_WERROR}>:-Werror>
  # GCC 12 at -O3 reports overlapping copies inside std::string that cannot
  # happen; the warning stays visible, it just does not stop the build.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-error=restrict>)

add_library(norvale_sanitize INTERFACE)
if(NORVALE_SANITIZE)
  target_compile_options(norvale_sanitize INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(norvale_sanitize INTERFACE -fsanitize=address,undefined)
endif()
if(NORVALE_TSAN)
  # asio's fences are not modelled by the thread sanitizer; GCC says so for
  # each, which must not stop the build.
  target_compile_options(norvale_sanitize INTERFACE -fsanitize=thread -fno-omit-frame-pointer
    $<$<CXX_COMPILER_ID:GNU>:-Wno-error=tsan>)
  target_link_options(norvale_sanitize INTERFACE -fsanitize=thread)
endif()
if(NORVALE_FUZZ)
  # Instrument every library so the fuzzers see coverage inside them.
  target_compile_options(norvale_sanitize INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(norvale_sanitize INTERFACE -fsanitize=address,undefined)
endif()

# norvale_library(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# Builds every .cpp/.c under the calling folder into the static library
# norvale_<name>, aliased norvale::<name>. Headers are included as "<name>/file.h".
function(norvale_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT _srcs)
    # A layer whose first sources have not arrived yet still links.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/norvale_${name}_empty.cpp)
    file(WRITE ${_empty} "")
    set(_srcs ${_empty})
  endif()
  add_library(norvale_${name} STATIC ${_srcs})
  add_library(norvale::${name} ALIAS norvale_${name})
  target_include_directories(norvale_${name} PUBLIC ${NORVALE_SRC_ROOT})
  target_link_libraries(norvale_${name} PUBLIC ${ARG_DEPS} norvale_sanitize
                        PRIVATE ${ARG_PRIVATE_DEPS} norvale_warnings)
  set_target_properties(norvale_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# ccache keeps its hits with a precompiled header only when told to ignore
# the header's time stamps.
function(norvale_pch_ccache target)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()

# norvale_tests(<label> [EXTRA_LABELS <labels...>] [DEPS <targets...>] [SOURCES <files...>] [NAME <exe>])
# One GoogleTest executable per call; every test carries <label> (and the extras).
# Without SOURCES it takes every *_test.cpp of the calling folder.
function(norvale_tests label)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "EXTRA_LABELS;DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(_srcs ${ARG_SOURCES})
  else()
    file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  if(NOT _srcs)
    return()
  endif()
  if(NOT ARG_NAME)
    set(ARG_NAME test_${label})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${ARG_NAME} ${_srcs})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} norvale_test_support GTest::gtest_main GTest::gmock
                        norvale_warnings norvale_sanitize)
  # GoogleTest and GoogleMock are the heaviest headers of every test file: parsed once per executable.
  foreach(_h gtest/gtest.h gmock/gmock.h string vector memory)
    target_precompile_headers(${ARG_NAME} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:<${_h}$<ANGLE-R>>")
  endforeach()
  norvale_pch_ccache(${ARG_NAME})
  # Behind the precompiled header GCC 12 reports bounds "faults" inside
  # inlined std::string copies that cannot happen, pages of them per build.
  set(_gcc12 "$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>")
  target_compile_options(${ARG_NAME} PRIVATE
    "$<${_gcc12}:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread>")
  target_compile_definitions(${ARG_NAME} PRIVATE
    NORVALE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    NORVALE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    NORVALE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST TEST_LIST ${ARG_NAME}_TESTS)
  # Properties handed to the discovery travel as one flat list, which would
  # split a list of labels; they are set on the discovered tests afterwards.
  set(_props ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_properties.cmake)
  file(WRITE ${_props}
    "if(${ARG_NAME}_TESTS)\n"
    "  set_tests_properties(\${${ARG_NAME}_TESTS} PROPERTIES LABELS \"${label};${ARG_EXTRA_LABELS}\" TIMEOUT ${ARG_TIMEOUT})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_props})
endfunction()

# norvale_bench(<name> SOURCES <files...> DEPS <targets...>)
function(norvale_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark norvale_warnings norvale_sanitize)
  set_property(GLOBAL APPEND PROPERTY NORVALE_BENCHES bench_${name})
endfunction()

# norvale_fuzz(<name> SOURCES <files...> DEPS <targets...>)
# The seed corpus lives in fuzz/corpus/<name>/.
function(norvale_fuzz name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS} norvale_sanitize)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY NORVALE_FUZZERS fuzz_${name})
endfunction()

# norvale_qt_target(<target>)
# A target that includes Qt: the Qt headers every widget file uses are
# precompiled once per target.
function(norvale_qt_target target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtCore/QTimer> <QtGui/QColor> <QtGui/QFont> <QtGui/QImage>
    <QtGui/QPainter> <QtGui/QPainterPath> <QtGui/QIcon> <QtGui/QMouseEvent> <QtWidgets/QWidget>
    <QtWidgets/QLabel> <QtWidgets/QAbstractButton> <QtWidgets/QApplication>)
  norvale_pch_ccache(${target})
endfunction()
