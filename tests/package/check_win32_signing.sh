#!/usr/bin/env bash
# Signs the Windows zip's QM47.exe as a release would, with a throwaway
# self-signed certificate, and checks that the signature verifies with
# SHA-256 as its digest, that the password shows on no command line and in no
# output, that only the signature was added, that SHA256SUMS names the
# signed QM47.exe, and that signing without a time stamp warns. Leaves the
# signed QM47.exe in OUT_DIR, for the Wine run.
#   check_win32_signing.sh MAKE_ZIP_SCRIPT QM47_EXE README COPYRIGHT OUT_DIR
set -euo pipefail
make_zip=$1 program=$2 readme=$3 copyright=$4 out=$5
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if [ ! -f "$program" ]; then
  echo "no $program: build the Windows executable first (make build-win32); skipped"
  exit 77
fi
real_signer=$(command -v osslsigncode) || { echo "no osslsigncode (scripts/install-deps package)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 077

# The certificate and its key, and a PKCS#12 file under a random password;
# openssl reads the password from its file too.
password=$(openssl rand -hex 16)
printf '%s\n' "$password" >"$work/password"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=QM47 test signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.p12" \
  -passout "file:$work/password"

# osslsigncode as the packer calls it, with its arguments written down: what
# ps would show of that process.
mkdir "$work/bin"
cat >"$work/bin/osslsigncode" <<WRAPPER
#!/bin/sh
printf '%s\n' "\$*" >>"$work/signer-command-lines"
exec "$real_signer" "\$@"
WRAPPER
chmod +x "$work/bin/osslsigncode"

PATH="$work/bin:$PATH" QM47_SIGN_PKCS12="$work/signer.p12" QM47_SIGN_PASSWORD_FILE="$work/password" \
  python3 "$make_zip" --date 1797897600 --exe "$program" --readme "$readme" --copyright "$copyright" "$work/signed.zip" >"$work/output" 2>&1 ||
  { cat "$work/output"; fail "packing with a certificate failed"; }
cat "$work/output"
[ -s "$work/signer-command-lines" ] || fail "osslsigncode was not called"
grep -qF -- "$password" "$work/signer-command-lines" && fail "the password is on osslsigncode's command line"
grep -qF -- "-readpass" "$work/signer-command-lines" || fail "osslsigncode does not read the password from its file"
grep -qF -- "$password" "$work/output" && fail "the password is in the packer's output"
grep -q "warning: signing without QM47_SIGN_TIMESTAMP_URL" "$work/output" ||
  fail "signing without a time stamp gave no warning"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$work/signed.zip")
signed=$work/unpacked/QM47.exe
if [ -f "$signed" ]; then
  cmp -s "$program" "$signed" && fail "QM47.exe in the zip is not signed"
  osslsigncode verify -CAfile "$work/cert.pem" -in "$signed" >"$work/verify" 2>&1 ||
    { cat "$work/verify"; fail "the signature does not verify"; }
  grep -q "Signature verification: ok" "$work/verify" || { cat "$work/verify"; fail "osslsigncode verify said no ok"; }
  # A SHA-1 signature verifies too, but Windows no longer trusts one.
  digests=$(sed -n 's/^Message digest algorithm *: *//p' "$work/verify" | sort -u | tr '\n' ' ')
  [ "$digests" = "SHA256 " ] || fail "the signature's digests are '$digests', not SHA256 alone"
  # The checksums beside the zip are those of the signed QM47.exe.
  cp "$work/signed.zip" "$work/SHA256SUMS" "$work/unpacked/"
  (cd "$work/unpacked" && sha256sum --check --strict --quiet SHA256SUMS) || fail "SHA256SUMS does not check"
  # The signature is all that was added: taken off again, the unsigned bytes.
  osslsigncode remove-signature -in "$signed" -out "$work/unsigned.exe" >/dev/null
  cmp -s "$program" "$work/unsigned.exe" || fail "QM47.exe with its signature removed is not the cross build's"
  # An unsigned one does not pass that verification: it checks something.
  osslsigncode verify -CAfile "$work/cert.pem" -in "$program" >/dev/null 2>&1 && fail "an unsigned QM47.exe verifies"
  mkdir -p "$out"
  cp "$signed" "$out/QM47.exe"
else
  fail "the signed zip holds no QM47.exe"
fi

# With a time stamp asked for, no warning (the service cannot be reached
# from here, so the signing itself fails).
rm -f "$work/signer-command-lines"
PATH="$work/bin:$PATH" QM47_SIGN_PKCS12="$work/signer.p12" QM47_SIGN_PASSWORD_FILE="$work/password" \
  QM47_SIGN_TIMESTAMP_URL=http://127.0.0.1:9/ \
  python3 "$make_zip" --date 1797897600 --exe "$program" --readme "$readme" --copyright "$copyright" \
  "$work/stamped.zip" >"$work/stamped-output" 2>&1 || true
grep -qF -- "-ts http://127.0.0.1:9/" "$work/signer-command-lines" || fail "the time stamp URL did not reach osslsigncode"
grep -q "warning: signing without" "$work/stamped-output" && fail "warned of no time stamp with one asked for"

# One of the two set is a mistake, not a quiet unsigned build.
if QM47_SIGN_PKCS12="$work/signer.p12" QM47_SIGN_PASSWORD_FILE="" \
   python3 "$make_zip" --date 1797897600 --exe "$program" --readme "$readme" --copyright "$copyright" "$work/half.zip" >/dev/null 2>&1; then
  fail "packing with a certificate and no password file did not fail"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "signed, verified, and the password kept off command lines and output"
