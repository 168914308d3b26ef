"""Prints the core's C++ sources, ../src/DIR/*.cpp for each DIR given on the
command line, one a line and relative to this folder (for meson.build)."""
import pathlib
import sys

root = pathlib.Path(__file__).resolve().parent.parent
for d in sys.argv[1:]:
    for p in sorted((root / "src" / d).glob("*.cpp")):
        print("../" + p.relative_to(root).as_posix())
