#!/usr/bin/env python3
"""Packs the Windows zip: QM47.exe, signed when a certificate is given, and
README.txt.

    make_win32_zip.py --date EPOCH --exe QM47.exe --readme README.txt ZIP

The zip is the same bytes for the same files and date, wherever and
whenever it is made: its entries come in a fixed order, dated EPOCH in UTC
(SOURCE_DATE_EPOCH), with fixed permissions and no extra fields (Info-ZIP's
carry access times and the builder's uid and gid).

Signing (Authenticode, by osslsigncode) happens when both of these are set:
    QM47_SIGN_PKCS12         the PKCS#12 file with the certificate and its key
    QM47_SIGN_PASSWORD_FILE  a file whose first line is its password
and, optionally, QM47_SIGN_TIMESTAMP_URL, a time-stamping service that keeps
the signature valid after the certificate expires. osslsigncode reads the
password from the file itself (-readpass), so it is on no command line that
ps shows, and it is never printed.
"""

import argparse
import io
import os
import subprocess
import sys
import tempfile
import time
import zipfile

# The earliest date a zip entry can hold (MS-DOS time).
ZIP_EPOCH = (1980, 1, 1, 0, 0, 0)


def signing_files():
    certificate = os.environ.get("QM47_SIGN_PKCS12", "")
    password_file = os.environ.get("QM47_SIGN_PASSWORD_FILE", "")
    if not certificate and not password_file:
        return None
    if not certificate or not password_file:
        sys.exit("make_win32_zip: set both QM47_SIGN_PKCS12 and QM47_SIGN_PASSWORD_FILE to sign, or neither")
    for path in (certificate, password_file):
        if not os.path.isfile(path):
            sys.exit(f"make_win32_zip: {path} is no file")
    return certificate, password_file


def signed_copy(exe, certificate, password_file, folder):
    signed = os.path.join(folder, "QM47.exe")
    command = ["osslsigncode", "sign", "-pkcs12", certificate, "-readpass", password_file,
               "-h", "sha256", "-n", "QM47", "-in", exe, "-out", signed]
    timestamp_url = os.environ.get("QM47_SIGN_TIMESTAMP_URL", "")
    if timestamp_url:
        command[2:2] = ["-ts", timestamp_url]
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        # osslsigncode's own words: it never repeats the password.
        sys.exit(f"make_win32_zip: signing {exe} failed:\n{result.stdout}{result.stderr}")
    print(f"Signed QM47.exe with {os.path.basename(certificate)}")
    return signed


def entry(name, date_time, mode):
    info = zipfile.ZipInfo(name, date_time=date_time)
    info.create_system = 3  # Unix, so that the mode below means what it says
    info.external_attr = (0o100000 | mode) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def zip_bytes(files, date_time):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, path, mode in files:
            with open(path, "rb") as source:
                archive.writestr(entry(name, date_time, mode), source.read(), compresslevel=9)
    return buffer.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--date", type=int, required=True, help="seconds since 1970 (SOURCE_DATE_EPOCH)")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("zip")
    arguments = parser.parse_args()

    date_time = max(ZIP_EPOCH, time.gmtime(arguments.date)[:6])
    with tempfile.TemporaryDirectory() as folder:
        exe = arguments.exe
        signing = signing_files()
        if signing is not None:
            exe = signed_copy(exe, *signing, folder)
        content = zip_bytes([("QM47.exe", exe, 0o755), ("README.txt", arguments.readme, 0o644)], date_time)

    # Written only when it changes, so that a build with nothing new is a
    # build that does nothing.
    try:
        with open(arguments.zip, "rb") as existing:
            if existing.read() == content:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(arguments.zip)), exist_ok=True)
    partial = arguments.zip + ".partial"
    with open(partial, "wb") as out:
        out.write(content)
    os.replace(partial, arguments.zip)
    print(f"Packed {arguments.zip}")


if __name__ == "__main__":
    main()
