"""deterministic_mvid.py ASSEMBLY: mcs writes a random module version id
(MVID) into every assembly it builds; this sets it to a digest of the rest
of the file, so that the same source gives the same bytes (the Windows zip
is checked to be reproducible)."""
import hashlib
import struct
import sys


def mvid_offset(image: bytes) -> int:
    """Where the #GUID heap's first entry, the MVID, lies in the file."""
    root = image.index(b"BSJB")  # the metadata root's signature
    version_length = struct.unpack_from("<I", image, root + 12)[0]
    at = root + 16 + version_length + 2
    streams = struct.unpack_from("<H", image, at)[0]
    at += 2
    for _ in range(streams):
        offset, _size = struct.unpack_from("<II", image, at)
        end = image.index(b"\0", at + 8)
        name = image[at + 8:end]
        at = (end + 4) & ~3
        if name == b"#GUID":
            return root + offset
    raise ValueError("no #GUID stream")


def main() -> None:
    path = sys.argv[1]
    with open(path, "rb") as file:
        image = bytearray(file.read())
    at = mvid_offset(bytes(image))
    image[at:at + 16] = bytes(16)
    image[at:at + 16] = hashlib.sha256(image).digest()[:16]
    with open(path, "wb") as file:
        file.write(image)


if __name__ == "__main__":
    main()
