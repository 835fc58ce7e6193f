# Windows build with mingw-w64: the installer, its library, and the tests that CTest runs under Wine.
# Built on Linux, the tests run under Wine in the Wine session that a file in the build folder names
# (see cmake/windows_tests.cmake); built on Windows, they run directly.
if(CMAKE_CROSSCOMPILING)
    set(WINE_SESSION_FILE ${CMAKE_BINARY_DIR}/wine-session.env)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh --session ${WINE_SESSION_FILE})
endif()
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Every Windows program runs on a fresh Windows with nothing installed: no run-time DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
set(WINDOWS_DEFINITIONS UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00 WINVER=0x0A00)
set(WINDOWS_LIBRARIES user32 gdi32 advapi32 shell32 ole32 comctl32)

add_library(installer_core STATIC ${ALL_LIB_SOURCES})
project_options(installer_core)
target_compile_definitions(installer_core PUBLIC ${WINDOWS_DEFINITIONS})
target_link_libraries(installer_core PUBLIC ${WINDOWS_LIBRARIES})

file(GLOB SETUP_RESOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/res/*.rc)
add_executable(setup WIN32 ${CMAKE_SOURCE_DIR}/src/app/main_win.cpp ${SETUP_RESOURCES})
project_options(setup)
target_link_libraries(setup PRIVATE installer_core)

# GoogleTest for Windows, compiled from Debian's googletest sources with the cross compiler.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Small Windows programs the tests start: a file holder, a window reader, a baseline copier.
file(GLOB TEST_HELPER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/helpers/*.cpp)
set(TEST_HELPER_TARGETS "")
foreach(src ${TEST_HELPER_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    project_options(${name})
    target_link_libraries(${name} PRIVATE installer_core)
    list(APPEND TEST_HELPER_TARGETS ${name})
endforeach()

# Shared code of the Windows tests (fixtures, the window driver), and the portable test code the
# native tests use too.
file(GLOB TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp ${CMAKE_SOURCE_DIR}/tests/common/*.cpp)
add_library(test_support STATIC ${TEST_SUPPORT_SOURCES})
project_options(test_support)
target_include_directories(test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(test_support PUBLIC installer_core gtest)

include(cmake/windows_tests.cmake)

# dtpack is defined before this file runs, so the static run-time and the output folder above do
# not reach it by themselves. It takes its arguments from the wide command line (wmain, -municode),
# so that Cyrillic ones survive.
target_link_options(dtpack PRIVATE -static -static-libgcc -static-libstdc++ -municode)
set_target_properties(dtpack PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# The installer's import table names only Windows DLLs (a plain check of the file, no Wine).
add_test(NAME setup_imports COMMAND bash ${CMAKE_SOURCE_DIR}/tests/check_imports.sh $<TARGET_FILE:setup>)

# Benchmarks: one Windows program per bench/*.cpp, run by bench/run.sh (never by CTest).
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
set(BENCH_TARGETS "")
foreach(src ${BENCH_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    project_options(${name})
    target_link_libraries(${name} PRIVATE installer_core)
    list(APPEND BENCH_TARGETS ${name})
endforeach()
if(BENCH_TARGETS)
    add_custom_target(bench_programs DEPENDS ${BENCH_TARGETS})
endif()
