# Windows build with mingw-w64: the layers of the installer, setup.exe, and the tests that CTest
# runs: built on Linux, under Wine in the Wine session that a file in the build folder names (see
# cmake/windows_tests.cmake); built on Windows, directly. The static run-time comes from the
# toolchain file.
if(CMAKE_HOST_UNIX)
    set(WINE_SESSION_FILE ${CMAKE_BINARY_DIR}/wine-session.env)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh --session ${WINE_SESSION_FILE})
endif()

set(WINDOWS_DEFINITIONS UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00 WINVER=0x0A00)

# The layers, each a library that links only the layers below it:
#   installer_portable <- installer_win <- installer_engine <- installer_app
# installer_win holds the Windows files of src/global (the routines), installer_engine those of
# src/engine, installer_app those of src/app but WinMain.
#
# A call from a layer into one above it is an undefined reference. A static library alone would
# accept it until some program happens not to pull the caller's neighbours in, so each layer's
# objects are also linked into a DLL with only the layers below it: a DLL leaves no reference open.
function(add_link_check target)
    add_library(${target}_link_check SHARED $<TARGET_OBJECTS:${target}>)
    target_link_libraries(${target}_link_check PRIVATE ${ARGN})
    target_link_options(${target}_link_check PRIVATE -Wl,--exclude-all-symbols)
    set_target_properties(${target}_link_check PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_check
        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_check)
endfunction()

function(add_layer target folder)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*_win.cpp)
    list(FILTER sources EXCLUDE REGEX "/main_win\\.cpp$")
    add_library(${target} STATIC ${sources})
    project_options(${target})
    target_compile_definitions(${target} PUBLIC ${WINDOWS_DEFINITIONS})
    target_link_libraries(${target} PUBLIC ${ARGN})
    add_link_check(${target} ${ARGN})
endfunction()

# comctl32.dll is not a known DLL: imported at start, it and what it pulls in (uxtheme.dll, among
# others) would be looked for beside the program before WinMain limits the search. It is
# delay-loaded instead: loaded at the window's first call into it, from the system folder (or the
# manifest's side-by-side copy).
find_program(DLLTOOL NAMES ${CMAKE_DLLTOOL} x86_64-w64-mingw32-dlltool dlltool REQUIRED)
set(COMCTL32_DELAY_LIBRARY ${CMAKE_BINARY_DIR}/generated/libcomctl32_delay.a)
add_custom_command(OUTPUT ${COMCTL32_DELAY_LIBRARY}
    COMMAND ${DLLTOOL} --input-def ${CMAKE_SOURCE_DIR}/cmake/comctl32_delay.def --output-delaylib ${COMCTL32_DELAY_LIBRARY}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/comctl32_delay.def
    COMMENT "The delay-load library of comctl32.dll")
add_custom_target(comctl32_delay_library DEPENDS ${COMCTL32_DELAY_LIBRARY})
add_library(comctl32_delay STATIC IMPORTED)
set_target_properties(comctl32_delay PROPERTIES IMPORTED_LOCATION ${COMCTL32_DELAY_LIBRARY})
add_dependencies(comctl32_delay comctl32_delay_library)

add_link_check(installer_portable)
add_layer(installer_win global installer_portable user32 gdi32 advapi32 shell32 ole32)
add_layer(installer_engine engine installer_win)
add_layer(installer_app app installer_engine comctl32_delay)

# The Windows headers and the standard ones most units include, compiled once for the three
# layers, which share their compile options: parsing them was about half of each unit's time. The
# portable core and dtpack (mostly portable) are left out, so that they never see windows.h by
# accident. -Winvalid-pch makes a header that stopped matching an error, not a slow build.
set(WINDOWS_COMMON_HEADERS <windows.h> <algorithm> <exception> <functional> <memory> <optional>
    <string> <vector>)
target_precompile_headers(installer_win PRIVATE ${WINDOWS_COMMON_HEADERS})
foreach(target installer_engine installer_app)
    target_precompile_headers(${target} REUSE_FROM installer_win)
endforeach()
foreach(target installer_win installer_engine installer_app)
    target_compile_options(${target} PRIVATE -Winvalid-pch)
endforeach()

# dtpack.exe hashes and verifies seals through the system's CNG, as the installer does, and reads
# a PEM public key through crypt32; both DLLs are loaded at run time from the system folder.
target_link_libraries(dtpack_lib PUBLIC installer_engine)

# What the installer, the tests, their helpers and the benchmarks link: every layer.
add_library(installer_core INTERFACE)
target_link_libraries(installer_core INTERFACE installer_app)

# One program per source file, named after it, linking every layer; their names go to `out`.
function(add_programs out)
    set(targets "")
    foreach(src ${ARGN})
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        project_options(${name})
        target_link_libraries(${name} PRIVATE installer_core)
        list(APPEND targets ${name})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

file(GLOB SETUP_RESOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/res/*.rc)
add_executable(setup WIN32 ${CMAKE_SOURCE_DIR}/src/app/main_win.cpp ${SETUP_RESOURCES})
project_options(setup)
target_link_libraries(setup PRIVATE installer_core)
# Two Release builds of one commit give the same setup.exe bytes, so that a signed file can be
# rebuilt and compared: no link time stamp, no build folder in the code (file names in assertions
# and exceptions are relative to the tree), and no symbol table in what is shipped.
target_link_options(setup PRIVATE -Wl,--no-insert-timestamp $<$<CONFIG:Release>:-s>)

# The program's load configuration (`_load_config_used` in main_win.cpp) limits the search for its
# static imports to the system folder. GNU ld keeps the structure but leaves the header's
# load-configuration directory empty: a step after the link fills it, from the address in the
# linker's map, and the header's checksum again (the same bytes every build; signing comes after).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(fill_load_config target)
    set(map ${CMAKE_BINARY_DIR}/maps/${target}.map)
    target_link_options(${target} PRIVATE -Wl,-Map=${map})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/fill-load-config.py $<TARGET_FILE:${target}> ${map}
        VERBATIM)
endfunction()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/maps)
fill_load_config(setup)

# The vendor's public key (PEM, P-256): with it setup.exe installs only archives listed in a
# SHA256SUMS whose SHA256SUMS.sig verifies with that key. Without it (the default) a SHA256SUMS
# beside the archives is checked when there is one.
set(UPDATE_PUBLIC_KEY "" CACHE FILEPATH "The vendor's P-256 public key (PEM) built into setup.exe")
include(cmake/seal_key.cmake)
if(UPDATE_PUBLIC_KEY)
    if(BUILD_TESTING)
        message(FATAL_ERROR "UPDATE_PUBLIC_KEY makes a release build: configure it with -DBUILD_TESTING=OFF. "
            "The tests run on a build without the key (their keyed installer, setup_keyed, has a throwaway key).")
    endif()
    seal_key_resource("${UPDATE_PUBLIC_KEY}" ${CMAKE_BINARY_DIR}/generated/update_seal_key.rc)
    target_sources(setup PRIVATE ${CMAKE_BINARY_DIR}/generated/update_seal_key.rc)
    message(STATUS "setup.exe carries the vendor key of ${UPDATE_PUBLIC_KEY}: it installs only sealed updates")
endif()
string(APPEND CMAKE_CXX_FLAGS_RELEASE " -ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=")

if(BUILD_TESTING)
    include(cmake/googletest.cmake)

    # The tests' own code (GoogleTest, the fixtures, the cases, the helper programs) is compiled
    # without optimisation: it only drives the program, whose layers and setup.exe stay the
    # optimised build that ships, and unoptimised it compiles in about half the time.
    function(test_code_options)
        foreach(target ${ARGN})
            if(TARGET ${target})
                target_compile_options(${target} PRIVATE -O0)
            endif()
        endforeach()
    endfunction()
    test_code_options(gtest gtest_main)

    # Small Windows programs the tests start: a file holder, a window reader, a baseline copier.
    file(GLOB TEST_HELPER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/helpers/*.cpp)
    add_programs(TEST_HELPER_TARGETS ${TEST_HELPER_SOURCES})
    test_code_options(${TEST_HELPER_TARGETS})

    # Shared code of the Windows tests (fixtures, the window driver), and the portable test code the
    # native tests use too.
    file(GLOB TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp ${CMAKE_SOURCE_DIR}/tests/common/*.cpp)
    add_library(test_support STATIC ${TEST_SUPPORT_SOURCES})
    project_options(test_support)
    target_include_directories(test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
    # dtpack's library makes the bundles the tests run (dtpack bundle).
    target_link_libraries(test_support PUBLIC installer_core dtpack_lib GTest::gtest)
    target_precompile_headers(test_support PRIVATE <windows.h> <gtest/gtest.h> <string> <vector>)
    test_code_options(test_support)
    # The portable test code compiles as the native build does, without the Windows headers (with
    # them in front, gcc 12 reports a false overflow in hostile_batch.cpp's inlined string copies).
    file(GLOB TEST_COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/common/*.cpp)
    set_source_files_properties(${TEST_COMMON_SOURCES} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

    # The DLL the tests plant beside setup.exe under the names of the DLLs it imports or loads.
    add_library(planted_dll SHARED ${CMAKE_SOURCE_DIR}/tests/planted/planted_dll.cpp)
    project_options(planted_dll)
    target_compile_definitions(planted_dll PRIVATE ${WINDOWS_DEFINITIONS})
    set_target_properties(planted_dll PROPERTIES PREFIX "" OUTPUT_NAME planted)

    include(cmake/windows_tests.cmake)

    # The import tables of setup.exe and dtpack.exe name only DLLs Windows never takes from the
    # program's folder (a plain check of the file, no Wine). objdump and nm are the toolchain's
    # (x86_64-w64-mingw32-objdump cross, objdump in MSYS2).
    add_test(NAME setup_imports COMMAND bash ${CMAKE_SOURCE_DIR}/tests/check_imports.sh --load-config "${CMAKE_OBJDUMP}" $<TARGET_FILE:setup>)
    add_test(NAME dtpack_imports COMMAND bash ${CMAKE_SOURCE_DIR}/tests/check_imports.sh "${CMAKE_OBJDUMP}" $<TARGET_FILE:dtpack>)

    # A vendor signs the built setup.exe; the signature verifies and a changed byte breaks it.
    add_test(NAME setup_signing COMMAND bash ${CMAKE_SOURCE_DIR}/tests/sign_setup_test.sh $<TARGET_FILE:setup>)
    # The shipped (Release) setup.exe carries no symbol table.
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        add_test(NAME setup_stripped COMMAND bash ${CMAKE_SOURCE_DIR}/tests/check_stripped.sh "${CMAKE_NM}" $<TARGET_FILE:setup>)
    endif()
endif()

# Benchmarks: one Windows program per bench/*.cpp, run by bench/run.sh (never by CTest).
if(BUILD_BENCHMARKS)
    file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
    add_programs(BENCH_TARGETS ${BENCH_SOURCES})
    add_custom_target(bench_programs DEPENDS ${BENCH_TARGETS})
endif()
