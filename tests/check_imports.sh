#!/usr/bin/env bash
# A program of ours runs on a fresh Windows with nothing installed, setup.exe elevated from a
# downloads folder: its import table may name only DLLs that Windows loads from its own folder
# whatever lies beside the program. Those are the system's known DLLs, and comctl32.dll when the
# program's manifest names it as a side-by-side dependency. Any other system DLL (bcrypt.dll,
# crypt32.dll, version.dll, uxtheme.dll) would be looked for beside the program first, before WinMain
# can harden the search: the program loads such a DLL itself, from the system folder. Never a
# compiler run-time either. The objdump to use is the toolchain's (CMake's CMAKE_OBJDUMP); a missing
# one fails the check.
#   tests/check_imports.sh OBJDUMP build/win/bin/setup.exe
set -euo pipefail
objdump=${1:-} exe=${2:-}
[ -n "$objdump" ] && [ -n "$exe" ] || { echo "usage: tests/check_imports.sh OBJDUMP EXE" >&2; exit 2; }
command -v "$objdump" >/dev/null || { echo "objdump not found: '$objdump' (install the toolchain's binutils)" >&2; exit 1; }
# Known DLLs of Windows 10 and 11 (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs).
known="kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll comdlg32.dll
shlwapi.dll msvcrt.dll imm32.dll"
headers=$("$objdump" -p "$exe") || { echo "$objdump could not read $exe" >&2; exit 1; }
dlls=$(printf '%s\n' "$headers" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || { echo "no imports found in $exe"; exit 1; }
status=0
for dll in $dlls; do
    case " $(echo $known) " in
        *" $dll "*) echo "ok: $dll (a known DLL)"; continue ;;
    esac
    if [ "$dll" = comctl32.dll ]; then
        if grep -aq 'name="Microsoft.Windows.Common-Controls"' "$exe"; then
            echo "ok: $dll (side by side, through the manifest)"
        else
            echo "comctl32.dll without the manifest's side-by-side dependency: it would be looked for beside the program"
            status=1
        fi
        continue
    fi
    echo "not a known DLL of Windows: $dll (load it from the system folder at run time)"
    status=1
done
exit $status
