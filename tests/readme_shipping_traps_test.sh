#!/usr/bin/env bash
# tests/readme_shipping_test.sh run as a vendor runs it: from a checkout that also holds the
# vendor's release trees, the last release's output folder and keys (none of them tracked). The
# check must pass, and copy none of them: the planted trees would change what its blocks pack, and
# it refuses a copy that holds a key. The planted files are still there, unchanged, afterwards.
# Like the check itself it builds setup.exe from scratch: a check before each release.
#   tests/readme_shipping_traps_test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A checkout of its own: the tracked files as they are here, in a repository of their own.
checkout=$work/checkout
mkdir -p "$checkout"
git -C "$root" ls-files -z --cached | (cd "$root" && tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$checkout"
git -C "$checkout" init -q
git -C "$checkout" add -A
git -C "$checkout" -c user.name=vendor -c user.email=vendor@invalid commit -qm checkout

planted=(release/Map/planted.txt release/Work/planted.txt release-1.15/Map/planted.txt release-1.16/Map/planted.txt
         out/UpdatesWork.dt key.pem cert.pem vendor-private.pem keys/vendor-private.pem)
for file in "${planted[@]}"; do
    mkdir -p "$checkout/$(dirname "$file")"
    echo "planted: $file" >"$checkout/$file"
done

bash "$checkout/tests/readme_shipping_test.sh" || fail "the shipping check failed in a checkout with release trees and keys"
for file in "${planted[@]}"; do
    [ "$(cat "$checkout/$file")" = "planted: $file" ] || fail "the check changed the checkout's $file"
done
echo "PASS (release trees, an output folder and keys in the checkout: none copied, none changed)"
