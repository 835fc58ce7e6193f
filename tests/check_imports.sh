#!/usr/bin/env bash
# A program of ours runs on a fresh Windows with nothing installed, setup.exe elevated from a
# downloads folder: its import table may name only DLLs that Windows loads from its own folder
# whatever lies beside the program. Those are the system's known DLLs. Any other system DLL
# (bcrypt.dll, crypt32.dll, version.dll, uxtheme.dll) would be looked for beside the program first,
# before WinMain can harden the search: the program loads such a DLL itself, from the system folder.
# comctl32.dll is no exception even where the manifest names it: the DLLs it pulls in at start are
# looked for beside the program, so it is delay-loaded, after WinMain has limited the search.
# Never a compiler run-time either. The objdump to use is the toolchain's (CMake's CMAKE_OBJDUMP); a
# missing one fails the check.
#
# With --load-config the program must also carry a load configuration whose dependent-load flags
# limit the search for its static imports to the system folder (LOAD_LIBRARY_SEARCH_SYSTEM32,
# honoured from Windows 10 1607), and its header must point at it.
#   tests/check_imports.sh [--load-config] OBJDUMP build/win/bin/setup.exe
set -euo pipefail
load_config=false
if [ "${1:-}" = --load-config ]; then load_config=true; shift; fi
objdump=${1:-} exe=${2:-}
[ -n "$objdump" ] && [ -n "$exe" ] || { echo "usage: tests/check_imports.sh [--load-config] OBJDUMP EXE" >&2; exit 2; }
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
        echo "comctl32.dll imported at start: what it pulls in would be looked for beside the program (delay-load it)"
    else
        echo "not a known DLL of Windows: $dll (load it from the system folder at run time)"
    fi
    status=1
done

$load_config || exit $status

# The directory: "Entry a <address> <size> Load Configuration Directory".
read -r config_rva config_size < <(printf '%s\n' "$headers" |
    sed -n 's/^Entry a \([0-9a-fA-F]*\) \([0-9a-fA-F]*\) Load Configuration Directory.*/\1 \2/p')
image_base=$(printf '%s\n' "$headers" | sed -n 's/^ImageBase\s*\([0-9a-fA-F]*\).*/\1/p')
if [ -z "${config_rva:-}" ] || [ $((16#$config_rva)) -eq 0 ]; then
    echo "no load configuration directory: the dependent-load flags would never be read"
    exit 1
fi
# DependentLoadFlags: the 16-bit field at offset 78 of the 64-bit structure (mingw-w64 calls it Reserved1).
if [ $((16#$config_size)) -lt 80 ]; then
    echo "the load configuration of $((16#$config_size)) bytes ends before the dependent-load flags"
    exit 1
fi
at=$((16#$image_base + 16#$config_rva))
dump=$("$objdump" -s --start-address=$at --stop-address=$((at + 80)) "$exe")
bytes=$(printf '%s\n' "$dump" | sed -n 's/^ \([0-9a-f]\{4,\}\) \(\([0-9a-f]\{1,8\} \)\{1,4\}\).*/\2/p' | tr -d ' \n')
if [ ${#bytes} -ne 160 ]; then
    echo "the load configuration at 0x$config_rva could not be read from $exe"
    exit 1
fi
size=$((16#${bytes:6:2}${bytes:4:2}${bytes:2:2}${bytes:0:2}))
flags=$((16#${bytes:158:2}${bytes:156:2}))
if [ "$size" -ne $((16#$config_size)) ]; then
    echo "the load configuration says it has $size bytes, the directory $((16#$config_size))"
    status=1
fi
# LOAD_LIBRARY_SEARCH_SYSTEM32
if [ "$flags" -ne $((0x800)) ]; then
    printf 'dependent-load flags 0x%x: static imports would be looked for beside the program\n' "$flags"
    status=1
else
    echo "ok: dependent-load flags limit static imports to the system folder"
fi
exit $status
