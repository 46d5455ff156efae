#!/usr/bin/env python3
"""Packs the Windows zip: QM47.exe, signed when a certificate is given,
README.txt and LICENSE.txt; and beside the zip SHA256SUMS, the checksums of
the zip and of the QM47.exe in it, which `sha256sum -c` reads.

    make_win32_zip.py --date EPOCH --exe QM47.exe --readme README.txt
                      --copyright COPYRIGHT ZIP

The zip is the same bytes for the same files and date, wherever and
whenever it is made: its entries come in a fixed order, dated EPOCH in UTC
(SOURCE_DATE_EPOCH), with fixed permissions (QM47.exe executable, so that it
is one unpacked on Unix too) and no extra fields (Info-ZIP's carry access
times and the builder's uid and gid). LICENSE.txt is the licence of the
Debian package's copyright file (COPYRIGHT), with Windows line endings.

Signing (Authenticode, by osslsigncode) happens when both of these are set:
    QM47_SIGN_PKCS12         the PKCS#12 file with the certificate and its key
    QM47_SIGN_PASSWORD_FILE  a file whose first line is its password
and, optionally, QM47_SIGN_TIMESTAMP_URL, a time-stamping service that keeps
the signature valid after the certificate expires. osslsigncode reads the
password from the file itself (-readpass), so it is on no command line that
ps shows, and it is never printed. Signing without a time stamp warns: such
a signature stops validating when the certificate expires.
"""

import argparse
import hashlib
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
    else:
        print("make_win32_zip: warning: signing without QM47_SIGN_TIMESTAMP_URL: with no time stamp, "
              "the signature stops validating when the certificate expires", file=sys.stderr)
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
        for name, content, mode in files:
            archive.writestr(entry(name, date_time, mode), content, compresslevel=9)
    return buffer.getvalue()


def read(path):
    with open(path, "rb") as source:
        return source.read()


def license_text(copyright_path):
    """The MIT licence with its copyright line, from a Debian copyright file
    (its Copyright field, then the License field's text, where a line of a
    lone dot is an empty one)."""
    copyright_line = ""
    licence = []
    in_licence = False
    with open(copyright_path, encoding="utf-8") as source:
        for line in source.read().splitlines():
            if line.startswith("Copyright:"):
                copyright_line = "Copyright (C) " + line.split(":", 1)[1].strip()
            elif line.startswith("License:"):
                in_licence = True
                licence.append(line.split(":", 1)[1].strip() + " License")
                licence.append("")
                licence.append(copyright_line)
                licence.append("")
            elif in_licence and line.startswith(" "):
                licence.append("" if line.strip() == "." else line[1:])
            else:
                in_licence = False
    if not copyright_line or len(licence) < 5:
        sys.exit(f"make_win32_zip: no Copyright and License in {copyright_path}")
    return ("\r\n".join(licence) + "\r\n").encode("utf-8")


def write_if_changed(path, content):
    """Written only when it changes, so that a build with nothing new is a
    build that does nothing. True when it was written."""
    try:
        if read(path) == content:
            return False
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    partial = path + ".partial"
    with open(partial, "wb") as out:
        out.write(content)
    os.replace(partial, path)
    return True


def checksums(files):
    """SHA256SUMS as sha256sum writes it: the digest, two spaces, the name."""
    lines = [f"{hashlib.sha256(content).hexdigest()}  {name}\n" for name, content in files]
    return "".join(lines).encode("ascii")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--date", type=int, required=True, help="seconds since 1970 (SOURCE_DATE_EPOCH)")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--copyright", required=True, help="the Debian package's copyright file")
    parser.add_argument("zip")
    arguments = parser.parse_args()

    date_time = max(ZIP_EPOCH, time.gmtime(arguments.date)[:6])
    with tempfile.TemporaryDirectory() as folder:
        exe = arguments.exe
        signing = signing_files()
        if signing is not None:
            exe = signed_copy(exe, *signing, folder)
        exe_content = read(exe)
    content = zip_bytes([("QM47.exe", exe_content, 0o755), ("README.txt", read(arguments.readme), 0o644),
                         ("LICENSE.txt", license_text(arguments.copyright), 0o644)], date_time)

    if write_if_changed(arguments.zip, content):
        print(f"Packed {arguments.zip}")
    sums = os.path.join(os.path.dirname(os.path.abspath(arguments.zip)), "SHA256SUMS")
    write_if_changed(sums, checksums([("QM47.exe", exe_content), (os.path.basename(arguments.zip), content)]))


if __name__ == "__main__":
    main()
