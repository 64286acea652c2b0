"""wheel_tag.py LIBRARY: the manylinux platform tag of a wheel that carries
LIBRARY, from every versioned symbol that it needs (readelf -V): the
oldest manylinux level whose policy allows each of them. Besides glibc's own
versions, a level allows the C++ runtime (GLIBCXX_, CXXABI_) and libgcc_s
(GCC_) of the compiler its reference system shipped, as auditwheel's
policies list them. A symbol newer than every level known here is refused
rather than guessed at."""
import re
import subprocess
import sys

# glibc level: the newest GLIBCXX_, CXXABI_ and GCC_ versions it allows.
LEVELS = [
    ((2, 17), {"GLIBCXX": (3, 4, 19), "CXXABI": (1, 3, 7), "GCC": (4, 8, 0)}),
    ((2, 24), {"GLIBCXX": (3, 4, 22), "CXXABI": (1, 3, 10), "GCC": (4, 8, 0)}),
    ((2, 28), {"GLIBCXX": (3, 4, 25), "CXXABI": (1, 3, 11), "GCC": (7, 0, 0)}),
    ((2, 31), {"GLIBCXX": (3, 4, 28), "CXXABI": (1, 3, 12), "GCC": (7, 0, 0)}),
    ((2, 34), {"GLIBCXX": (3, 4, 29), "CXXABI": (1, 3, 13), "GCC": (7, 0, 0)}),
    ((2, 35), {"GLIBCXX": (3, 4, 30), "CXXABI": (1, 3, 13), "GCC": (12, 0, 0)}),
]
ARCHES = {"Advanced Micro Devices X86-64": "x86_64", "AArch64": "aarch64"}


def Version(text):
    return tuple(int(part) for part in text.split("."))


def TagOf(library):
    header = subprocess.run(["readelf", "-h", library], check=True, capture_output=True, text=True).stdout
    machine = re.search(r"Machine:\s+(.*)", header).group(1).strip()
    if machine not in ARCHES:
        sys.exit(f"wheel_tag.py: no wheel tag for the architecture {machine}")
    needs = subprocess.run(["readelf", "-V", "-W", library], check=True, capture_output=True, text=True).stdout
    needed = {}
    for family, version in re.findall(r"Name: (GLIBC|GLIBCXX|CXXABI|GCC)_([0-9.]+)", needs):
        needed[family] = max(needed.get(family, (0,)), Version(version))
    glibc = needed.pop("GLIBC", (2, 17))
    for level, allows in LEVELS:
        if all(version <= allows[family] for family, version in needed.items()):
            break
    else:
        sys.exit(f"wheel_tag.py: {library} needs {needed}, newer than any manylinux level known here")
    level = max(level, glibc[:2], (2, 17))
    return f"manylinux_{level[0]}_{level[1]}_{ARCHES[machine]}"


if __name__ == "__main__":
    print(TagOf(sys.argv[1]))
