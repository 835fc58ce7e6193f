#!/usr/bin/env bash
# The installer runs on a fresh Windows with nothing installed: its import table may name only
# DLLs of Windows itself, never a compiler run-time.
#   tests/check_imports.sh build/win/bin/setup.exe
set -euo pipefail
exe=$1
allowed="kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll comctl32.dll
comdlg32.dll shlwapi.dll msvcrt.dll version.dll uxtheme.dll bcrypt.dll"
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || { echo "no imports found in $exe"; exit 1; }
status=0
for dll in $dlls; do
    case " $(echo $allowed) " in
        *" $dll "*) echo "ok: $dll" ;;
        *) echo "not a Windows DLL: $dll"; status=1 ;;
    esac
done
exit $status
