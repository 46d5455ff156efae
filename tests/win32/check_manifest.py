#!/usr/bin/env python3
"""QM47.exe's manifest as the loader finds it: resource 1 of type RT_MANIFEST,
read out of the PE file's resource directory, well-formed XML, and saying
what the program asks of Windows: no elevation, every system from Vista to
Windows 10 (and 11) supported, the common controls 6, per-monitor DPI
awareness V2 with the older systems' fallback.

    check_manifest.py QM47.exe
"""

import sys
import unittest
import xml.etree.ElementTree as ElementTree

from pe_resources import resources

EXECUTABLE = sys.argv.pop(1) if len(sys.argv) > 1 else "QM47.exe"

RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"

SUPPORTED_OS = {
    "Windows Vista": "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
    "Windows 7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "Windows 8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "Windows 8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "Windows 10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}


class ManifestTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXECUTABLE, "rb") as f:
            cls.resources = resources(f.read())
        cls.manifest = ElementTree.fromstring(cls.resources[(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID)])

    def test_is_the_one_manifest_the_loader_reads(self):
        manifests = [key for key in self.resources if key[0] == RT_MANIFEST]
        self.assertEqual(manifests, [(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID)])
        self.assertEqual(self.manifest.tag, ASM_V1 + "assembly")
        self.assertEqual(self.manifest.get("manifestVersion"), "1.0")
        identity = self.manifest.find(ASM_V1 + "assemblyIdentity")
        self.assertEqual((identity.get("type"), identity.get("name"), identity.get("processorArchitecture")),
                         ("win32", "QM47", "x86"))

    def test_runs_as_the_user_that_starts_it(self):
        levels = self.manifest.findall(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
                                       f"{ASM_V3}requestedExecutionLevel")
        self.assertEqual([(level.get("level"), level.get("uiAccess")) for level in levels], [("asInvoker", "false")])

    def test_supports_every_system_from_vista_on(self):
        ids = [os.get("Id") for os in self.manifest.findall(f"{COMPATIBILITY}compatibility/"
                                                             f"{COMPATIBILITY}application/{COMPATIBILITY}supportedOS")]
        for system, guid in SUPPORTED_OS.items():
            with self.subTest(system=system):
                self.assertIn(guid, ids)
        self.assertEqual(len(ids), len(SUPPORTED_OS))

    def test_depends_on_the_common_controls_6(self):
        identities = self.manifest.findall(f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity")
        self.assertEqual(len(identities), 1)
        identity = identities[0].attrib
        self.assertEqual(identity, {"type": "win32", "name": "Microsoft.Windows.Common-Controls",
                                    "version": "6.0.0.0", "processorArchitecture": "*",
                                    "publicKeyToken": "6595b64144ccf1df", "language": "*"})

    def test_is_per_monitor_dpi_aware_with_the_older_systems_fallback(self):
        settings = self.manifest.find(f"{ASM_V3}application/{ASM_V3}windowsSettings")
        self.assertIsNotNone(settings)
        # Windows 8.1 reads "true/pm" as per-monitor, Vista to 8 as system-aware.
        self.assertEqual(settings.findtext(SETTINGS_2005 + "dpiAware").strip().lower(), "true/pm")
        # Windows 10 1607 on takes the first mode of the list that it knows.
        awareness = [mode.strip().lower() for mode in settings.findtext(SETTINGS_2016 + "dpiAwareness").split(",")]
        self.assertEqual(awareness, ["permonitorv2", "permonitor"])


if __name__ == "__main__":
    unittest.main()
