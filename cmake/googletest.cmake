# GoogleTest for the Windows tests: an installed package when there is one (MSYS2's
# mingw-w64-x86_64-gtest; for the cross build one installed in the mingw-w64 root or named with
# GTest_DIR, never the host's Linux one), else compiled here from a source folder:
# GOOGLETEST_SOURCE_DIR, by default Debian's /usr/src/googletest where it exists.
# Either way the tests link GTest::gtest and GTest::gtest_main.
find_package(GTest CONFIG QUIET)
if(GTest_FOUND)
    message(STATUS "GoogleTest: installed package ${GTest_DIR}")
    return()
endif()

if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(default_source /usr/src/googletest)
else()
    set(default_source "")
endif()
set(GOOGLETEST_SOURCE_DIR "${default_source}" CACHE PATH
    "GoogleTest sources, compiled here when no installed GoogleTest package is found")
if(NOT EXISTS "${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR
        "GoogleTest not found. The Windows tests need either an installed GoogleTest package for this "
        "compiler (MSYS2: pacman -S mingw-w64-x86_64-gtest; elsewhere -DGTest_DIR=<prefix>/lib/cmake/GTest) or its "
        "sources: -DGOOGLETEST_SOURCE_DIR=<folder with GoogleTest's CMakeLists.txt> (Debian: apt-get "
        "install googletest gives /usr/src/googletest). Or configure with -DBUILD_TESTING=OFF to build "
        "without the tests.")
endif()
message(STATUS "GoogleTest: compiled from ${GOOGLETEST_SOURCE_DIR}")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
endif()
