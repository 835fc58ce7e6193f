/*
 * Makes a bundle through dtpack's writer, reads its layout back, and damages files in place. The
 * two damaging functions open an existing file without sharing, so a handle still open elsewhere
 * for reading or writing makes them fail.
 */
#include "support/bundle_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "dtpack/bundle_file.h"
#include "dtpack/bundle_writer.h"
#include "global/handles_win.h"
#include "global/long_path_win.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"
#include "support/process.h"

void MakeBundle(const std::string& release, const std::string& bundle, const std::string& program) {
    // Bundles of seals every run refuses too: the tests see them refused.
    dtpack::WriteBundle(Widen(driver::SiblingPath(program)), Widen(bundle), Widen(release), dtpack::RefusedSeal::Carry);
}

TBundleLayout BundleLayoutOf(const std::string& bundle) {
    const dtpack::SetupFile file = dtpack::ReadSetupFile(Widen(bundle));
    // Both parts are dereferenced below, so a file lacking either one ends here with an exception.
    if (!file.Reading.Layout || !file.Reading.Descriptor) throw std::runtime_error(bundle + " is no bundle");
    return {*file.Reading.Layout, *file.Reading.Descriptor};
}

void FlipByteAt(const std::string& path, std::uint64_t offset) {
    const UniqueHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) RaiseLastError("CreateFileW " + path);
    OVERLAPPED at{};
    // The offset goes in as two halves: 0x100000002 becomes Offset 2 and OffsetHigh 1. Naming the
    // position in both calls makes the write land on the byte just read, not on the one after it.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    unsigned char byte = 0;
    DWORD done = 0;
    if (!ReadFile(file.Get(), &byte, 1, &done, &at) || done != 1) RaiseLastError("ReadFile " + path);
    // Flipping the lowest bit changes whatever byte is there, 0x41 to 0x40, and a second call at
    // the same offset restores it.
    byte ^= 0x01;
    if (!WriteFile(file.Get(), &byte, 1, &done, &at) || done != 1) RaiseLastError("WriteFile " + path);
}

void CutFileTo(const std::string& path, std::uint64_t size) {
    const UniqueHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) RaiseLastError("CreateFileW " + path);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    // The end is set at the file pointer, so the pointer has to move first. A size beyond the
    // present end would lengthen the file.
    if (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get()))
        RaiseLastError("SetEndOfFile " + path);
}
