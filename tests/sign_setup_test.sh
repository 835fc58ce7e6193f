#!/usr/bin/env bash
# scripts/sign-setup.sh with a throwaway certificate: the signed setup.exe verifies, a copy with one
# byte changed does not, and a signature that does not verify leaves no signed file behind.
#   tests/sign_setup_test.sh build/win/bin/setup.exe
set -euo pipefail
setup=$1
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

make_cert() {  # NAME
    # MSYS2 would turn the subject "/CN=..." into a Windows path; elsewhere the variable means nothing.
    MSYS2_ARG_CONV_EXCL='*' openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$1" -keyout "$1.key" -out "$1.pem" \
        -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
}
make_cert throwaway-signer
make_cert stranger

fail() { echo "FAIL: $*"; exit 1; }

echo "== sign and verify"
"$root/scripts/sign-setup.sh" --ca throwaway-signer.pem throwaway-signer.pem throwaway-signer.key "$setup" signed.exe
osslsigncode verify -CAfile throwaway-signer.pem -in signed.exe >/dev/null || fail "the signed file does not verify"
cmp -s "$setup" signed.exe && fail "the signed file equals the unsigned one"

echo "== one byte changed in the middle of the code"
cp signed.exe changed.exe
python3 - changed.exe <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
data[len(data) // 2] ^= 0xFF
open(path, "wb").write(data)
PY
if osslsigncode verify -CAfile throwaway-signer.pem -in changed.exe; then fail "a changed file verifies"; fi

echo "== a signature that the trusted certificates do not vouch for"
if "$root/scripts/sign-setup.sh" --ca stranger.pem throwaway-signer.pem throwaway-signer.key "$setup" refused.exe \
    2>refused.err; then
    fail "signing verified against a stranger's certificate"
fi
grep -q "^sign-setup: the signature does not verify against the certificates of stranger.pem, so nothing was written to refused.exe" refused.err ||
    { cat refused.err; fail "no line says why nothing was written"; }
[ ! -e refused.exe ] || fail "a file whose signature does not verify was left as refused.exe"
[ -z "$(ls -A | grep '^\.sign-setup')" ] || fail "a temporary file was left behind"
echo "PASS"
