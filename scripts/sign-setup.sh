#!/usr/bin/env bash
# Signs a built setup.exe (Authenticode, SHA-256) with a code-signing certificate and its key, and
# verifies the signed file before it is put in place: a signature that does not verify never ships.
#   scripts/sign-setup.sh [--ca CA.pem] [--pass-file FILE] [--timestamp URL] CERT.pem KEY.pem SETUP.exe SIGNED.exe
#     CERT.pem   the signing certificate, followed by its intermediate certificates if any
#     KEY.pem    its private key (--pass-file names a file holding the key's password)
#     --ca       the certificates verification trusts (default: the system's store); a certificate
#                made for testing is its own
#     --timestamp  an RFC 3161 time-stamping service, so that the signature stays valid after the
#                certificate expires (needs the network)
set -euo pipefail
usage() {
    echo "usage: scripts/sign-setup.sh [--ca CA.pem] [--pass-file FILE] [--timestamp URL] CERT.pem KEY.pem SETUP.exe SIGNED.exe" >&2
    exit 2
}
ca=/etc/ssl/certs/ca-certificates.crt
extra=()
while [ $# -gt 0 ]; do
    case $1 in
        --ca) [ $# -ge 2 ] || usage; ca=$2; shift 2 ;;
        --pass-file) [ $# -ge 2 ] || usage; extra+=(-readpass "$2"); shift 2 ;;
        --timestamp) [ $# -ge 2 ] || usage; extra+=(-ts "$2"); shift 2 ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -eq 4 ] || usage
cert=$1 key=$2 in=$3 out=$4
[ "$(realpath -m "$in")" != "$(realpath -m "$out")" ] || { echo "sign-setup: SIGNED.exe must differ from SETUP.exe" >&2; exit 2; }

tmp=$(mktemp "$(dirname "$out")/.sign-setup.XXXXXX")
trap 'rm -f "$tmp"' EXIT
rm -f "$tmp"  # osslsigncode writes the file itself
osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "Установка обновлений" "${extra[@]}" -in "$in" -out "$tmp" || {
    echo "sign-setup: osslsigncode could not sign $in (see its messages above); nothing was written to $out" >&2
    exit 1
}
osslsigncode verify -CAfile "$ca" -in "$tmp" || {
    echo "sign-setup: the signature does not verify against the certificates of $ca, so nothing was written to" \
        "$out; a certificate made for testing is its own: name it with --ca" >&2
    exit 1
}
mv "$tmp" "$out"
echo "signed and verified: $out"
