# Windows programs with mingw-w64: cross from Linux (Debian's x86_64-w64-mingw32-*-posix, the thread
# model with std::mutex, which GoogleTest needs), or on Windows itself with MSYS2's mingw64 gcc.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
if(CMAKE_HOST_WIN32)
    set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc)
    set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++)
    set(CMAKE_RC_COMPILER windres)
else()
    set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
    set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
    set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
    # Libraries, headers and packages (an installed GoogleTest) only for the target, never the
    # Linux ones of the host.
    set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
    set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
    set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
endif()

# Every program and DLL runs on a fresh Windows with nothing installed: gcc's and the C++ run-times
# are linked in; the C run-time is Windows' own msvcrt.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
