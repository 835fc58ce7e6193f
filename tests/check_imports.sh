#!/usr/bin/env bash
# The installer runs on a fresh Windows with nothing installed: its import table may name only
# DLLs of Windows itself, never a compiler run-time. The objdump to use is the toolchain's (CMake's
# CMAKE_OBJDUMP); a missing one fails the check.
#   tests/check_imports.sh OBJDUMP build/win/bin/setup.exe
set -euo pipefail
objdump=${1:-} exe=${2:-}
[ -n "$objdump" ] && [ -n "$exe" ] || { echo "usage: tests/check_imports.sh OBJDUMP EXE" >&2; exit 2; }
command -v "$objdump" >/dev/null || { echo "objdump not found: '$objdump' (install the toolchain's binutils)" >&2; exit 1; }
allowed="kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll comctl32.dll
comdlg32.dll shlwapi.dll msvcrt.dll version.dll uxtheme.dll bcrypt.dll"
headers=$("$objdump" -p "$exe") || { echo "$objdump could not read $exe" >&2; exit 1; }
dlls=$(printf '%s\n' "$headers" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || { echo "no imports found in $exe"; exit 1; }
status=0
for dll in $dlls; do
    case " $(echo $allowed) " in
        *" $dll "*) echo "ok: $dll" ;;
        *) echo "not a Windows DLL: $dll"; status=1 ;;
    esac
done
exit $status
