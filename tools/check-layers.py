#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

Quillory.exe is built in layers, each using only what lies below it:
common -> settings -> pictures -> engine -> notes -> app. The DLLs sit on common alone.
"""
import pathlib
import re
import sys

# Folder -> folders its files may include besides their own.
ALLOWED = {
    "common": set(),
    "settings": {"common"},
    "pictures": {"common", "settings"},
    "engine": {"common", "settings", "pictures"},
    "notes": {"common", "settings", "pictures", "engine"},
    "app": {"common", "settings", "pictures", "engine", "notes"},
    "riverurov": {"common"},
    "keysmon": {"common"},
    "folder": {"common"},
}
# Windows-free cores with libraries of their own, which the deliverables may share.
SHARED_CORES = {"pictures/imgmngr_core.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(([A-Za-z0-9_]+)/[^"]*)"', re.MULTILINE)


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = []
    for layer, allowed in ALLOWED.items():
        for path in sorted((root / layer).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".rc"):
                continue
            text = path.read_text(encoding="latin-1")
            for match in INCLUDE.finditer(text):
                target = match.group(2)
                if match.group(1) in SHARED_CORES:
                    continue
                if target != layer and target in ALLOWED and target not in allowed:
                    line = text.count("\n", 0, match.start()) + 1
                    faults.append(f"{path.relative_to(root)}:{line}: {layer}/ includes {target}/")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) point up a layer")
        return 1
    print("every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
