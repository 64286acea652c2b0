"""site_folder.py PREFIX: where this interpreter finds modules installed
under PREFIX, relative to PREFIX. Of the folders on its search path under
PREFIX the one with the fewest parts belongs to PREFIX itself (/usr gives
lib/python3/dist-packages on Debian, not local/lib/...); a prefix that it
never searches gets the standard layout, which PYTHONPATH can then name."""
import os
import sys
import sysconfig

prefix = os.path.normpath(sys.argv[1])
found = [os.path.relpath(folder, prefix) for folder in sys.path
         if folder.startswith(prefix.rstrip("/") + "/") and os.path.basename(folder) in ("dist-packages", "site-packages")]
if found:
    print(min(found, key=lambda folder: (folder.count("/"), folder)))
else:
    print(os.path.relpath(sysconfig.get_path("purelib", "posix_prefix", vars={"base": prefix, "platbase": prefix}),
                          prefix))
