#!/usr/bin/env bash
# make_nupkg.sh SOURCE VERSION COMMIT ASSEMBLY_DIR LINUX_X64 LINUX_ARM64 WINDOWS_DLL OUTDIR:
# the NuGet package Zeltcrypt.VERSION.nupkg, written as the zip (Open
# Packaging Conventions) that it is, since Debian's nuget 2.8 cannot pack
# a manifest with a licence expression or a readme: the manifest,
# [Content_Types].xml, _rels/.rels and the core properties, then the
# assembly of ASSEMBLY_DIR with its XML documentation and mono's dllmap
# under lib/net45, the readme, and each runtime's native library under
# runtimes/<rid>/native. Entries are sorted and dated at SOURCE_DATE_EPOCH,
# so the same input gives the same bytes. Prints the package's path.
set -euo pipefail
source=$1 version=$2 commit=$3 assembly=$4 linux_x64=$5 linux_arm64=$6 windows=$7 out=$8
mkdir -p "$out"
/usr/bin/python3 - "$source" "$version" "$commit" "$assembly" "$linux_x64" "$linux_arm64" "$windows" \
    "$out/Zeltcrypt.$version.nupkg" <<'PYTHON'
import os, sys, time, zipfile
source, version, commit, assembly, linux_x64, linux_arm64, windows, nupkg = sys.argv[1:]
def read(path):
    with open(path, "rb") as f:
        return f.read()
nuspec = read(os.path.join(source, "package.xml.in")).decode()
nuspec = nuspec.replace("@VERSION@", version).replace(' commit="@COMMIT@"', f' commit="{commit}"' if commit else "")
files = {
    "lib/net45/Zeltcrypt.dll": read(os.path.join(assembly, "Zeltcrypt.dll")),
    "lib/net45/Zeltcrypt.xml": read(os.path.join(assembly, "Zeltcrypt.xml")),
    "lib/net45/Zeltcrypt.dll.config": read(os.path.join(source, "Zeltcrypt.dll.config")),
    "README.md": read(os.path.join(source, "README.md")),
    "runtimes/linux-x64/native/libzeltcrypt.so": read(linux_x64),
    "runtimes/linux-arm64/native/libzeltcrypt.so": read(linux_arm64),
    "runtimes/win-x64/native/zeltcrypt.dll": read(windows),
}
extensions = sorted({name.rsplit(".", 1)[1] for name in files} | {"nuspec"})
types = "".join(f'<Default Extension="{extension}" ContentType="application/octet" />' for extension in extensions)
opc = {
    "Zeltcrypt.nuspec": nuspec.encode(),
    "[Content_Types].xml": ('<?xml version="1.0" encoding="utf-8"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />'
        '<Default Extension="psmdcp" ContentType="application/vnd.openxmlformats-package.core-properties+xml" />'
        f'{types}</Types>').encode(),
    "_rels/.rels": ('<?xml version="1.0" encoding="utf-8"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/Zeltcrypt.nuspec" Id="R0" />'
        '<Relationship Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" '
        'Target="/package/services/metadata/core-properties/0.psmdcp" Id="R1" /></Relationships>').encode(),
    "package/services/metadata/core-properties/0.psmdcp": ('<?xml version="1.0" encoding="utf-8"?>'
        '<coreProperties xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
        'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
        'xmlns="http://schemas.openxmlformats.org/package/2006/metadata/core-properties">'
        '<dc:creator>The zeltcrypt authors</dc:creator><dc:identifier>Zeltcrypt</dc:identifier>'
        f'<version>{version}</version><keywords>password zeltcrypt native</keywords>'
        '<lastModifiedBy>make_nupkg.sh</lastModifiedBy></coreProperties>').encode(),
}
date = time.gmtime(max(int(os.environ.get("SOURCE_DATE_EPOCH", "315532800")), 315532800))[:6]
with zipfile.ZipFile(nupkg, "w") as archive:
    for name in ["Zeltcrypt.nuspec"] + sorted(files) + ["[Content_Types].xml", "_rels/.rels",
                                                         "package/services/metadata/core-properties/0.psmdcp"]:
        entry = zipfile.ZipInfo(name, date)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.external_attr = 0o644 << 16
        archive.writestr(entry, files.get(name, opc.get(name)))
print(nupkg)
PYTHON
