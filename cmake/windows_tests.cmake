# Windows tests: one test program, win_tests, for every folder under tests/win, and one CTest test
# per case of it, named after the case's folder. One program is one link instead of one per folder,
# and its sources share one precompiled header of GoogleTest and the Windows headers.
#
# The cases are found by reading the sources (TEST, TEST_F, TEST_P), because the programs cannot
# run at build time without Wine; a new test file or case is picked up when CMake runs again, which
# it does by itself after a source of a test program changes. A TEST_P case is one CTest test that
# runs all its parameters.
#
# On Linux every case runs under Wine (scripts/wine-run.sh) in one of three Wine sessions, each a
# CTest fixture (`wine_session`, `wine_session_2`, ...) whose setup test starts Xvfb and a prefix
# and writes the session's file (WINE_SESSION_FILE, wine-session-N.env), and whose cleanup test ends
# them. Each session is a desktop and a machine of its own: a case that takes turns (on the desktop,
# on the machine's state) takes a whole session, whichever is free first, so three such cases run at
# once (they wait on Wine more than they compute); the other cases take the sessions in turn. So `ctest --test-dir build/win [-R case] [-j N]`
# needs nothing prepared. On Windows the cases run on the machine itself and take turns through
# CTest's resource locks.

# Cases that use the desktop (foreground windows, keys, clicks, screenshots) take turns on it;
# a folder ends with "/", anything else names one file below tests/win.
set(WIN_TESTS_ON_DESKTOP e2e/ wizard/ dialogs/ support/window_driver_test.cpp discovery/error_box_test.cpp)
# Cases that change what every start of the installer finds (the probe folders on drive C, the
# uninstall entries and folders a started setup.exe sees) take turns on that. A case that writes
# only the registry of its own process redirects it to scratch keys (tests/support/registry_override.h)
# and needs no turn.
set(WIN_TESTS_ON_MACHINE_STATE e2e/ discovery/)
set(WIN_TEST_TIMEOUT 300)

function(win_test_locks relative out)
    set(locks "")
    foreach(pair "desktop;WIN_TESTS_ON_DESKTOP" "machine_state;WIN_TESTS_ON_MACHINE_STATE")
        list(GET pair 0 lock)
        list(GET pair 1 listName)
        foreach(entry IN LISTS ${listName})
            string(LENGTH "${entry}" length)
            string(SUBSTRING "${relative}" 0 ${length} head)
            if(relative STREQUAL entry OR (entry MATCHES "/$" AND head STREQUAL entry))
                list(APPEND locks ${lock})
                break()
            endif()
        endforeach()
    endforeach()
    set(${out} ${locks} PARENT_SCOPE)
endfunction()

# The sessions: on Linux three, each with its file and fixture (session 1 keeps the plain names,
# which README and scripts name).
function(win_session n fileOut fixtureOut)
    if(n EQUAL 1)
        set(${fileOut} "${WINE_SESSION_FILE}" PARENT_SCOPE)
        set(${fixtureOut} wine_session PARENT_SCOPE)
    else()
        set(${fileOut} "${CMAKE_BINARY_DIR}/wine-session-${n}.env" PARENT_SCOPE)
        set(${fixtureOut} wine_session_${n} PARENT_SCOPE)
    endif()
endfunction()

if(CMAKE_HOST_UNIX)
    set(WIN_TEST_SESSIONS 1 2 3)
    set(WIN_SESSION_FILES "")
    set(WIN_SESSION_FIXTURES "")
    foreach(n IN LISTS WIN_TEST_SESSIONS)
        win_session(${n} file fixture)
        list(APPEND WIN_SESSION_FILES ${file})
        list(APPEND WIN_SESSION_FIXTURES ${fixture})
        add_test(NAME ${fixture}_start COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/wine-session.sh start ${file})
        add_test(NAME ${fixture}_stop COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/wine-session.sh stop ${file})
        set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 180)
        set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 60)
    endforeach()
    # The command before a case that needs a session to itself.
    set(WIN_ANY_SESSION bash ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh --any-session ${WIN_SESSION_FILES} --)
endif()

# The session of a case that does not take turns: the sessions in turn, so that the cases are
# shared out evenly.
set_property(GLOBAL PROPERTY WIN_TEST_TURN 0)
function(next_win_session out)
    get_property(turn GLOBAL PROPERTY WIN_TEST_TURN)
    list(LENGTH WIN_TEST_SESSIONS count)
    math(EXPR index "${turn} % ${count}")
    list(GET WIN_TEST_SESSIONS ${index} n)
    math(EXPR turn "${turn} + 1")
    set_property(GLOBAL PROPERTY WIN_TEST_TURN ${turn})
    set(${out} ${n} PARENT_SCOPE)
endfunction()

# Screenshots the tests save go to the build folder, as the test program sees it (drive Z: is the
# Linux root under Wine).
if(CMAKE_HOST_UNIX)
    set(WIN_SCREENSHOT_DIR "Z:${CMAKE_BINARY_DIR}/screenshots")
else()
    set(WIN_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
endif()
string(REPLACE "/" "\\" WIN_SCREENSHOT_DIR "${WIN_SCREENSHOT_DIR}")

# One CTest test per case of `target`, named win.<folder>.<Suite>.<Case>.
function(add_win_test_cases target folder sources)
    set(word "[A-Za-z_0-9]+")
    set(space "[ \t\r\n]*")
    foreach(source IN LISTS sources)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/tests/win ${source})
        win_test_locks(${relative} locks)
        file(READ ${source} contents)
        # A case that writes to the registry races every other such case (and changes the
        # contributor's machine) unless it writes into scratch keys of its own (a RegistryOverride,
        # or the records' place of TPrivateRecords) or takes turns.
        if(contents MATCHES "RegistryValueGuard|RegCreateKeyEx|RegSetKeyValue|RegSetValueEx|RegDeleteTree"
           AND NOT contents MATCHES "RegistryOverride|TPrivateRecords"
           AND NOT "machine_state" IN_LIST locks)
            message(FATAL_ERROR "${relative} writes to the registry: give its cases a RegistryOverride "
                                "(tests/support/registry_override.h) or add it to WIN_TESTS_ON_MACHINE_STATE")
        endif()
        string(REGEX MATCHALL "(^|[^A-Za-z_0-9])TEST(_F|_P)?\\(${space}${word}${space},${space}${word}${space}\\)"
               found "${contents}")
        foreach(hit IN LISTS found)
            string(REGEX MATCH "TEST(_F|_P)?\\(${space}(${word})${space},${space}(${word})" parts "${hit}")
            set(kind "${CMAKE_MATCH_1}")
            set(suite "${CMAKE_MATCH_2}")
            set(case "${CMAKE_MATCH_3}")
            # Disabled cases are run by scripts of their own (faults/mounted_drives.sh).
            if(case MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
                continue()
            endif()
            if(kind STREQUAL "_P")
                set(filter "*/${suite}.${case}/*")
            else()
                set(filter "${suite}.${case}")
            endif()
            set(name win.${folder}.${suite}.${case})
            if(NOT CMAKE_HOST_UNIX)
                # On Windows: the machine itself, one desktop, turns taken through CTest's locks.
                add_test(NAME ${name} COMMAND ${target} --gtest_filter=${filter})
                set(fixtures "")
                set(session_locks ${locks})
            elseif(locks)
                # A case that takes turns takes a whole session, whichever is free first.
                add_test(NAME ${name} COMMAND ${WIN_ANY_SESSION} $<TARGET_FILE:${target}> --gtest_filter=${filter})
                set(fixtures ${WIN_SESSION_FIXTURES})
                set(session_locks "")
            else()
                next_win_session(n)
                win_session(${n} file fixture)
                add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh --session ${file}
                                              $<TARGET_FILE:${target}> --gtest_filter=${filter})
                set(fixtures ${fixture})
                set(session_locks "")
            endif()
            set_tests_properties(${name} PROPERTIES
                FIXTURES_REQUIRED "${fixtures}"
                ENVIRONMENT "SCREENSHOT_DIR=${WIN_SCREENSHOT_DIR}"
                TIMEOUT ${WIN_TEST_TIMEOUT}
                # A filter that selects nothing (a case renamed in a way this scan misreads) fails.
                FAIL_REGULAR_EXPRESSION "\\[==========\\] 0 tests from 0 test suites ran"
                SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] [1-9]")
            if(session_locks)
                set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${session_locks}")
            endif()
            # The long cases first, so that none of them is left to run alone at the end: a table
            # of cases (TEST_P) or the hostile batch, then those that take a session whole. (After a
            # first run CTest orders by the times it measured instead.)
            if(kind STREQUAL "_P" OR folder STREQUAL "hostile")
                set_tests_properties(${name} PROPERTIES COST 20)
            elseif(locks)
                set_tests_properties(${name} PROPERTIES COST 5)
            endif()
        endforeach()
    endforeach()
endfunction()

# setup.exe for end-to-end runs caught in flight: the same program and resources, started by a
# small WinMain that holds each archive entry until the test lets it go.
add_executable(setup_slow WIN32 ${CMAKE_SOURCE_DIR}/src/app/main_win.cpp ${CMAKE_SOURCE_DIR}/tests/setup_slow/setup_slow_win.cpp
               ${SETUP_RESOURCES})
project_options(setup_slow)
# The program's WinMain is compiled unchanged under another name, which the test main calls.
target_compile_definitions(setup_slow PRIVATE WinMain=SetupWinMain)
target_link_libraries(setup_slow PRIVATE installer_core)
fill_load_config(setup_slow)

# setup.exe as a vendor builds it with a key: the same program and resources, with a throwaway
# key pair that the build folder keeps (made once, at the first configure), and a second private
# key for seals signed by someone else. No key of these ever leaves the build folder.
set(SEAL_TEST_KEYS ${CMAKE_BINARY_DIR}/seal-test-keys)
find_program(SEAL_OPENSSL openssl REQUIRED)
foreach(name vendor other)
    if(NOT EXISTS ${SEAL_TEST_KEYS}/${name}-public.pem)
        file(MAKE_DIRECTORY ${SEAL_TEST_KEYS})
        execute_process(COMMAND ${SEAL_OPENSSL} ecparam -name prime256v1 -genkey -noout -out ${SEAL_TEST_KEYS}/${name}-private.pem
                        COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${SEAL_OPENSSL} ec -in ${SEAL_TEST_KEYS}/${name}-private.pem -pubout -out ${SEAL_TEST_KEYS}/${name}-public.pem
                        ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
seal_key_resource(${SEAL_TEST_KEYS}/vendor-public.pem ${CMAKE_BINARY_DIR}/generated/setup_keyed_key.rc)
add_executable(setup_keyed WIN32 ${CMAKE_SOURCE_DIR}/src/app/main_win.cpp ${SETUP_RESOURCES}
               ${CMAKE_BINARY_DIR}/generated/setup_keyed_key.rc)
project_options(setup_keyed)
target_link_libraries(setup_keyed PRIVATE installer_core)
fill_load_config(setup_keyed)

file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*/*.cpp)
set(WIN_TESTS_COMPILED_ALONE engine/held_targets_test.cpp faults/killed_test.cpp faults/killed_in_place_test.cpp
    wizard/form_test.cpp wizard/gauge_window_test.cpp support/process_test.cpp)
add_executable(win_tests ${WIN_TEST_SOURCES})
project_options(win_tests)
target_link_libraries(win_tests PRIVATE test_support GTest::gtest GTest::gtest_main)
target_compile_definitions(win_tests PRIVATE SEAL_TEST_KEYS="${SEAL_TEST_KEYS}"
                           SIGN_SETUP_SCRIPT="${CMAKE_SOURCE_DIR}/scripts/sign-setup.sh")
# The headers every test source includes, compiled once for the test support library and the
# test program alike (the same options; the test program's own definitions touch none of them).
target_precompile_headers(win_tests REUSE_FROM test_support)
target_compile_options(win_tests PRIVATE -Winvalid-pch)
# The test sources are compiled eight to a unit: unoptimised, most of a unit's time went to
# GoogleTest's and the standard library's code that every unit generated again. A source whose
# anonymous namespace holds a name another source's holds too (helpers such as Name, Old and New,
# fixtures such as Form) is compiled alone, as listed here; a new clash is a compile error.
set_target_properties(win_tests test_support PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
list(TRANSFORM WIN_TESTS_COMPILED_ALONE PREPEND ${CMAKE_SOURCE_DIR}/tests/win/)
set_source_files_properties(${WIN_TESTS_COMPILED_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
test_code_options(win_tests)
# The programs the cases start.
add_dependencies(win_tests setup setup_slow setup_keyed planted_dll ${TEST_HELPER_TARGETS})

file(GLOB WIN_TEST_DIRS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/win/*)
foreach(dir ${WIN_TEST_DIRS})
    if(IS_DIRECTORY ${dir})
        get_filename_component(name ${dir} NAME)
        file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
        add_win_test_cases(win_tests ${name} "${sources}")
    endif()
endforeach()

# What the tests that need Wine's Unix side (sha256sum and openssl) do on Windows, shown under Wine
# by hiding that side: each skips with its reason, none passes or fails.
if(CMAKE_HOST_UNIX)
    add_test(NAME win.unix_side_hidden COMMAND ${WIN_ANY_SESSION} $<TARGET_FILE:win_tests>
             "--gtest_filter=SealCheck.ReadsTheWholeArchive*:Sealed.*ASound*:Cases/SealStops.*")
    set_tests_properties(win.unix_side_hidden PROPERTIES
        FIXTURES_REQUIRED "${WIN_SESSION_FIXTURES}"
        ENVIRONMENT "INSTALLER_TESTS_HIDE_UNIX_SIDE=1;SCREENSHOT_DIR=${WIN_SCREENSHOT_DIR}"
        PASS_REGULAR_EXPRESSION "needs the Unix tools \\(sha256sum, openssl, ln\\)"
        FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]|\\[       OK \\]"
        TIMEOUT ${WIN_TEST_TIMEOUT})
endif()

# Faults that need a file system mounted for them (a full disk, a read-only drive): the script
# mounts it, runs the tests that use it, and exits 77 where mounting is not allowed.
if(CMAKE_HOST_UNIX)
    add_test(NAME win.faults.mounted_drives
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win/faults/mounted_drives.sh ${WINE_SESSION_FILE}
                     $<TARGET_FILE:win_tests>)
    set_tests_properties(win.faults.mounted_drives PROPERTIES
        FIXTURES_REQUIRED wine_session SKIP_RETURN_CODE 77 TIMEOUT ${WIN_TEST_TIMEOUT})
endif()
