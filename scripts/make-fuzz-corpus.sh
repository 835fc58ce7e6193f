#!/usr/bin/env bash
# Writes the seed corpus of the archive table fuzz target: small archives, sound and malformed.
# The files are committed; run this again only to change them.
#   scripts/make-fuzz-corpus.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/tests/fuzz/corpus/archive_table_fuzz
mkdir -p "$out"
rm -f "$out"/*.dt

# A little-endian int32 as printf escapes.
i32() { local v=$(( $1 & 0xFFFFFFFF )); printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)); }
# A table entry: skipped value 0, the path (printf escapes allowed), NUL, offset.
entry() { printf '%s%s\\x00%s' "$(i32 0)" "$1" "$(i32 "$2")"; }
block() { printf '%s%s' "$(i32 ${#1})" "$1"; }
put() { printf "$2" >"$out/$1"; }

id='%%InstallDir%%\x5c'
put example-one-entry.dt "$(i32 1)$(entry "${id}a.txt" 31)$(block abc)"
put two-entries-one-block.dt "$(i32 2)$(entry "${id}a.txt" 53)$(entry '%%Fonts%%\x5cb.txt' 53)$(block abc)"
put four-macros.dt "$(i32 4)$(entry "${id}Data\x5cSub\x5ca.txt" 110)$(entry '%%WinDir%%\x5cw.txt' 117)$(entry '%%Fonts%%\x5cf.txt' 122)$(entry '%%System32%%\x5cs.txt' 127)$(block abc)$(block w)$(block f)$(block s)"
# %InstallDir%\Справка.txt in Windows-1251, and the unassigned byte 98 hex.
put cyrillic-path.dt "$(i32 2)$(entry "${id}\xd1\xef\xf0\xe0\xe2\xea\xe0.txt" 64)$(entry "${id}\x98.txt" 64)$(block ok)"
put empty.dt ""
put count-cut-short.dt '\x01\x00'
put count-zero.dt "$(i32 0)$(entry "${id}a.txt" 31)$(block abc)"
put count-1025.dt "$(i32 1025)$(entry "${id}a.txt" 31)$(block abc)"
put count-negative.dt "$(i32 -1)$(entry "${id}a.txt" 31)$(block abc)"
put count-1024-two-entries.dt "$(i32 1024)$(entry "${id}a.txt" 0)$(entry "${id}b.txt" 0)"
put cut-inside-path.dt "$(i32 2)$(entry "${id}a.txt" 58)$(i32 0)%%Inst"
put cut-between-fields.dt "$(i32 2)$(entry "${id}a.txt" 58)$(i32 0)"
put cut-inside-offset.dt "$(i32 1)$(i32 0)${id}a.txt\x00\x1f\x00"
put offset-beyond-end.dt "$(i32 1)$(entry "${id}a.txt" 5000)$(block abc)"
put offset-negative.dt "$(i32 1)$(entry "${id}a.txt" -31)$(block abc)"
put no-folder-part.dt "$(i32 1)$(entry '\x5ca.txt' 19)$(block abc)"
ls -l "$out"
