# Native build: tests of the portable core and of dtpack, and the fuzz target.

# dtpack hashes, signs and verifies seals with OpenSSL's libcrypto.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(dtpack_lib PUBLIC OpenSSL::Crypto)
if(BUILD_TESTING)
    find_package(GTest)
    if(NOT GTest_FOUND)
        message(FATAL_ERROR
            "GoogleTest not found for the native tests. Install the package that find_package(GTest) "
            "finds (Debian: apt-get install libgtest-dev; scripts/deps.sh installs it), name one with "
            "-DGTest_DIR=<prefix>/lib/cmake/GTest, or configure with -DBUILD_TESTING=OFF to build "
            "without the tests.")
    endif()
    include(GoogleTest)

    # tests/common holds portable test code the Windows tests share (archive bytes written by hand).
    file(GLOB NATIVE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/*.cpp ${CMAKE_SOURCE_DIR}/tests/common/*.cpp)
    add_executable(native_tests ${NATIVE_TEST_SOURCES})
    project_options(native_tests)
    target_include_directories(native_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(native_tests PRIVATE installer_portable dtpack_lib GTest::gtest GTest::gtest_main)
    target_compile_definitions(native_tests PRIVATE
        DTPACK_PATH="$<TARGET_FILE:dtpack>"
        TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
        CMAKE_PROGRAM="${CMAKE_COMMAND}"
        SEAL_KEY_SCRIPT="${CMAKE_SOURCE_DIR}/cmake/seal_key.cmake"
        README_PATH="${CMAKE_SOURCE_DIR}/README.md")
    add_dependencies(native_tests dtpack)
    # GoogleTest's header and the standard ones, parsed once instead of in every test source; the
    # sources compiled eight to a unit, but for those whose anonymous namespaces clash with another's
    # (as the Windows tests' are: cmake/windows_tests.cmake).
    target_precompile_headers(native_tests PRIVATE <gtest/gtest.h> <string> <vector>)
    set_target_properties(native_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/native/byte_counts_test.cpp
        ${CMAKE_SOURCE_DIR}/tests/native/run_targets_test.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    gtest_discover_tests(native_tests DISCOVERY_TIMEOUT 30)
endif()

if(FUZZ)
    file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
    foreach(src ${FUZZ_SOURCES})
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        project_options(${name})
        target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
        target_link_libraries(${name} PRIVATE installer_portable)
        target_compile_options(${name} PRIVATE -O1)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    endforeach()
endif()
