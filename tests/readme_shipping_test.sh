#!/usr/bin/env bash
# The README's shell blocks for a vendor, run literally as a newcomer runs them: dtpack built on its
# own and put on the PATH, "Only what changed", and every block of "Shipping an update" but the
# code signing of step 6 with a real certificate (it needs one and a time-stamping service; the
# signing script has its own test, tests/sign_setup_test.sh): its signing with a certificate made
# for testing runs. They run in order in one shell, in a copy of the checkout's tracked files and
# with a throwaway home folder, so ~/keys and out/ are made by the blocks themselves; between them
# this script lays out the release trees a vendor would have and checks that each block did what
# the README says. Whatever else the checkout holds (a vendor's release trees, keys, build folders)
# is not copied. It builds setup.exe with a key from scratch, which takes minutes: a check before
# each release, not part of ./test.sh.
#   tests/readme_shipping_test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

fail() { echo "FAIL: $*" >&2; exit 1; }
# Output of the last block, to compare with what the README says it prints.
says() { grep -qxF -- "$1" "$work/block.out" || { cat "$work/block.out"; fail "block $block did not print \"$1\""; }; }

# The checkout's tracked files as they are in it, and nothing else: the release trees a vendor keeps
# there would mix into the ones the blocks lay out, and a key kept there has no business in a copy.
checkout=$work/checkout
mkdir -p "$checkout"
git -C "$root" ls-files -z --cached |
    (cd "$root" && tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$checkout"
keys_copied=$(find "$checkout" -name '*.pem' -o -name '*.key' -o -name '*.pfx' -o -name '*.p12')
[ -z "$keys_copied" ] || fail "keys were copied from the checkout: $keys_copied"

# The README's sh blocks of one section (## title), one file each (block-<section>-N.sh), with the
# indentation of a list item taken off.
python3 - "$root/README.md" "$work" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
sections = {"dtpack": "dtpack", "Shipping an update": "shipping"}
for title, tag in sections.items():
    match = re.search(r"^## " + re.escape(title) + r"\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    if not match:
        sys.exit(f"the README has no section \"## {title}\"")
    blocks = re.findall(r"^( *)```sh\n(.*?)^\1```", match.group(1), re.S | re.M)
    for number, (indent, body) in enumerate(blocks, 1):
        lines = [line[len(indent):] if line.startswith(indent) else line for line in body.splitlines()]
        open(f"{sys.argv[2]}/block-{tag}-{number}.sh", "w", encoding="utf-8").write("\n".join(lines) + "\n")
PY

cd "$checkout"
# Runs one block in this shell (its exports stay), failing on its first failing command.
run_block() {
    block=$1
    [ -f "$work/block-$block.sh" ] || fail "the README has no block $block"
    echo "== README block $block:"
    sed 's/^/   | /' "$work/block-$block.sh"
    (set -euo pipefail; source "$work/block-$block.sh") >"$work/block.out" 2>&1 ||
        { cat "$work/block.out"; fail "block $block failed"; }
    # Run again in this shell for what it exports; a block that only exports is cheap to repeat.
    if grep -q '^export ' "$work/block-$block.sh"; then eval "$(grep '^export ' "$work/block-$block.sh")"; fi
}
release_file() {  # PATH CONTENTS
    mkdir -p "$(dirname "$1")"
    printf '%s' "$2" >"$1"
}

# dtpack on its own, on the PATH.
run_block dtpack-1
[ "$(command -v dtpack)" = "$checkout/build/dtpack/dtpack" ] || fail "dtpack is not the one just built: $(command -v dtpack)"

# Only what changed: the archive holds the new and the changed file, not the unchanged one.
release_file release-1.15/Map/same.txt "same"
release_file release-1.15/Map/changed.txt "1.15"
release_file release-1.16/Map/same.txt "same"
release_file release-1.16/Map/changed.txt "1.16"
release_file release-1.16/Map/Новое/added.txt "new"
run_block dtpack-2
[ "$(dtpack list UpdatesMap.dt | cut -f1)" = "$(printf '%s\n' '%InstallDir%\changed.txt' '%InstallDir%\Новое\added.txt')" ] ||
    fail "the update of what changed holds: $(dtpack list UpdatesMap.dt)"
# Nothing changed: dtpack says what to do, ends with status 3, and leaves no archive under that name,
# not even the one of the create before.
same_status=0
dtpack create UpdatesMap.dt --tree release-1.15/Map --prefix '%InstallDir%' --base release-1.15/Map 2>"$work/same.err" ||
    same_status=$?
[ "$same_status" = 3 ] || { cat "$work/same.err"; fail "an unchanged tree ended with status $same_status, not 3"; }
grep -q "ship this update without that archive" "$work/same.err" || { cat "$work/same.err"; fail "no advice for an unchanged tree"; }
[ ! -e UpdatesMap.dt ] || fail "an unchanged tree left an archive"

# Shipping an update, step 1: the key pair, outside the checkout.
run_block shipping-1
[ -s "$HOME/keys/vendor-private.pem" ] || fail "no private key in ~/keys"
[ "$(stat -c %a "$HOME/keys")" = 700 ] || fail "~/keys is open to others"
openssl pkey -pubin -in "$HOME/keys/vendor-public.pem" -noout || fail "~/keys/vendor-public.pem is no public key"

# Step 2: setup.exe with the key; its 64 bytes (X and Y of the point) are in the program.
run_block shipping-2
[ -s build/release/bin/setup.exe ] || fail "no build/release/bin/setup.exe"
openssl pkey -pubin -in "$HOME/keys/vendor-public.pem" -outform DER | tail -c 64 >"$work/point.bin"
python3 - build/release/bin/setup.exe "$work/point.bin" <<'PY' || fail "setup.exe does not carry the key"
import sys
sys.exit(0 if open(sys.argv[2], "rb").read() in open(sys.argv[1], "rb").read() else 1)
PY

# Step 3: the vendor's release trees, then the archives, into an empty out/ though the last
# release's archive lies there.
release_file out/UpdatesMap.dt "the last release's archive"
release_file out/stale.txt "left from the last release"
release_file release/Map/velmoramap.exe "map program"
release_file release/Map/Данные/карта.dat "map data"
release_file release/Fonts/velmora.ttf "font"
release_file release/Work/velmorawork.exe "work program"
run_block shipping-3
says "out/UpdatesMap.dt: 3 entries, 3 data blocks, $(stat -c %s out/UpdatesMap.dt) bytes"
[ "$(ls out)" = "$(printf '%s\n' UpdatesMap.dt UpdatesWork.dt)" ] || fail "out/ holds more than the two archives: $(ls out)"
for archive in UpdatesMap UpdatesWork; do dtpack check "out/$archive.dt" >/dev/null || fail "out/$archive.dt is not sound"; done
[ "$(dtpack list out/UpdatesMap.dt | cut -f1)" = \
  "$(printf '%s\n' '%InstallDir%\velmoramap.exe' '%InstallDir%\Данные\карта.dat' '%Fonts%\velmora.ttf')" ] ||
    fail "out/UpdatesMap.dt holds: $(dtpack list out/UpdatesMap.dt)"

# Step 4: sealed and verified by dtpack, then the same with the standard tools.
run_block shipping-4
says "out/SHA256SUMS.sig: written"
says "UpdatesMap.dt: OK"
says "UpdatesWork.dt: OK"
cp out/SHA256SUMS "$work/sums.dtpack"
run_block shipping-5
says "UpdatesMap.dt: OK"
says "UpdatesWork.dt: OK"
says "Verified OK"
cmp -s out/SHA256SUMS "$work/sums.dtpack" || fail "sha256sum and dtpack seal wrote different SHA256SUMS"
dtpack verify out --key "$HOME/keys/vendor-public.pem" >/dev/null || fail "dtpack does not verify the seal the standard tools made"

run_block shipping-6
says "build/release/Update.exe: written, $(stat -c %s build/release/Update.exe) bytes; sign it now (scripts/sign-setup.sh)"
says "UpdatesMap.dt: OK"
says "UpdatesWork.dt: OK"
cmp -s <(tail -c +"$(($(stat -c %s build/release/bin/setup.exe) + 1))" build/release/Update.exe | head -c "$(stat -c %s out/UpdatesMap.dt)") \
    out/UpdatesMap.dt || fail "Update.exe does not carry out/UpdatesMap.dt byte for byte after the image"

# list, check and verify take the folder and Update.exe; verify of Update.exe takes the key its
# setup.exe carries, with no --key.
dtpack list out >/dev/null || fail "dtpack list out fails"
dtpack check out >"$work/check.out" || { cat "$work/check.out"; fail "dtpack check out fails"; }
dtpack check build/release/Update.exe >"$work/check.out" || { cat "$work/check.out"; fail "dtpack check Update.exe fails"; }
dtpack verify build/release/Update.exe >"$work/verify.out" || { cat "$work/verify.out"; fail "dtpack verify Update.exe fails"; }
grep -qxF "SHA256SUMS.sig: verifies with the key build/release/Update.exe carries" "$work/verify.out" ||
    { cat "$work/verify.out"; fail "dtpack verify Update.exe did not verify with the key the bundle carries"; }
# An archive made again after the seal: bundle refuses it, writing nothing, and says what mends it.
cp -p out/UpdatesMap.dt "$work/map.kept"
dtpack create out/UpdatesMap.dt --tree release/Work --prefix '%InstallDir%' >/dev/null
stale=0
dtpack bundle --setup build/release/bin/setup.exe --out "$work/stale.exe" out 2>"$work/stale.err" || stale=$?
[ "$stale" = 1 ] || { cat "$work/stale.err"; fail "a stale seal was bundled (status $stale)"; }
grep -qF "the seal was made before UpdatesMap.dt changed: run dtpack seal again" "$work/stale.err" ||
    { cat "$work/stale.err"; fail "the refusal of a stale seal does not say what mends it"; }
[ ! -e "$work/stale.exe" ] || fail "a refused bundle was written"
cp -p "$work/map.kept" out/UpdatesMap.dt

# Step 6: the signing with the vendor's certificate is left out; the one with a certificate made
# for testing runs, and leaves out/ as it was.
[ -f "$work/block-shipping-7.sh" ] && grep -q 'sign-setup.sh --timestamp' "$work/block-shipping-7.sh" ||
    fail "the README's seventh block of Shipping an update is not the signing this test leaves out"
ls -l out >"$work/out.before"
run_block shipping-8
says "signed and verified: build/release/Update-test-signed.exe"
osslsigncode verify -CAfile "$HOME/keys/test-cert.pem" -in build/release/Update-test-signed.exe >/dev/null ||
    fail "the test-signed Update.exe does not verify"
ls -l out | cmp -s - "$work/out.before" || fail "the signing for a test changed out/"
[ ! -f "$work/block-shipping-9.sh" ] || fail "a block after the signing is not run by this test"
echo "PASS (step 6's signing with a real certificate is not run: it needs one and the network)"
