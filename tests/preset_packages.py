#!/usr/bin/env python3
"""docs/building.md's presets table against what each preset found.

For every preset configured under build/, each program, file and directory
its CMake cache found on this machine must come from a Debian package that
the README's set-up line or the preset's row in the table installs, from
one of their dependencies (with Recommends, which apt-get installs), or be
one that every Debian root has (priority required). A row
that forgets a package its preset probes for fails here; a tool found that
no package owns is named, not judged.

    python3 tests/preset_packages.py [SOURCE_DIR]
"""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

SOURCE = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent).resolve()


def install_lines(text):
    """The packages of each `apt-get install -y ...` in a text."""
    return [line.split() for line in re.findall(r"apt-get install -y ([a-z0-9.+\- ]+)", text)]


def rows():
    """{preset: [packages]} from the table in docs/building.md's Presets."""
    section = (SOURCE / "docs" / "building.md").read_text().split("\n## Presets\n", 1)[1].split("\n## ", 1)[0]
    found = {}
    for row in section.splitlines():
        cells = [cell.strip() for cell in row.strip().strip("|").split("|")]
        preset = re.fullmatch(r"`([a-z0-9-]+)`", cells[0]) if len(cells) == 3 else None
        if preset:
            found[preset.group(1)] = [p for line in install_lines(cells[1]) for p in line]
    return found


def closure(packages):
    """The packages and everything apt-get install -y brings with them."""
    listed = subprocess.run(["apt-cache", "depends", "--recurse", "--no-suggests", "--no-conflicts", "--no-breaks",
                             "--no-replaces", "--no-enhances", *packages],
                            capture_output=True, text=True, check=True).stdout
    return {line.strip() for line in listed.splitlines() if not line.startswith(" ") and not line.startswith("<")}


def required():
    """What every Debian root has: the packages of priority required."""
    listed = subprocess.run(["dpkg-query", "-W", "-f", "${Package}\t${Priority}\n"],
                            capture_output=True, text=True, check=True).stdout
    return {line.split("\t")[0] for line in listed.splitlines() if line.endswith("\trequired")}


def found_paths(cache):
    """The programs, files and directories a configured tree's cache found outside it."""
    for line in cache.read_text(errors="replace").splitlines():
        entry = re.fullmatch(r"([A-Za-z0-9_.+-]+):(FILEPATH|PATH|STRING|UNINITIALIZED|INTERNAL)=(.+)", line)
        if not entry or entry.group(1).startswith(("CMAKE_INSTALL", "FETCHCONTENT")):
            continue
        # The binary tools CMake takes beside a compiler (ar, nm, the linker)
        # are whichever of several this machine has, binutils among them.
        if re.fullmatch(r"CMAKE_(AR|RANLIB|NM|OBJCOPY|OBJDUMP|READELF|STRIP|ADDR2LINE|DLLTOOL|LINKER|MT|RC|TAPI"
                        r"|CXX_COMPILER_AR|CXX_COMPILER_RANLIB|C_COMPILER_AR|C_COMPILER_RANLIB)", entry.group(1)):
            continue
        if entry.group(2) == "INTERNAL" and not entry.group(1).endswith(("_INCLUDE_DIR", "_EXECUTABLE", "_LIBRARY")):
            continue  # what find modules keep for themselves, but the headers and programs they found
        value = entry.group(3).split(";")[0]
        if entry.group(2) == "STRING":
            # A tool named by its command, as clang-tidy and cppcheck are.
            if not entry.group(1).endswith(("_CLANG_TIDY", "_CPPCHECK")):
                continue
            value = shutil.which(value) or value
        path = pathlib.Path(value)
        if path.is_absolute() and path.exists() and not path.resolve().is_relative_to(SOURCE):
            yield entry.group(1), path


def owners(path):
    """The packages that hold a path, or its target once links are followed."""
    # dpkg names a merged /usr's programs by their old /bin and /lib paths too.
    merged = [pathlib.Path(str(p).replace("/usr/", "/", 1)) for p in (path, path.resolve())
              if str(p).startswith(("/usr/bin/", "/usr/sbin/", "/usr/lib/"))]
    for candidate in dict.fromkeys([path, path.resolve(), *merged]):
        run = subprocess.run(["dpkg-query", "-S", str(candidate)], capture_output=True, text=True, check=False)
        if run.returncode == 0:
            return {p.strip().split(":")[0] for line in run.stdout.splitlines()
                    for p in line.rsplit(": ", 1)[0].split(",")}
    return set()


def main():
    presets = {p["name"] for p in json.loads((SOURCE / "CMakePresets.json").read_text())["workflowPresets"]}
    table = rows()
    wrong = [f"docs/building.md: no row for the preset {name}" for name in sorted(presets - table.keys())]
    wrong += [f"docs/building.md: a row for {name}, which is no preset" for name in sorted(table.keys() - presets)]
    readme = [p for line in install_lines((SOURCE / "README.md").read_text()) for p in line]
    checked = 0
    for name, packages in sorted(table.items()):
        cache = SOURCE / "build" / ("default" if name in ("example", "test") else name) / "CMakeCache.txt"
        if not cache.exists():
            continue
        checked += 1
        installed = closure(readme + packages) | required()
        for variable, found in found_paths(cache):
            # A directory by the files in it, which are what the build reads:
            # several packages may share the directory itself.
            files = sorted(f for f in found.iterdir() if f.is_file() and not f.is_symlink())[:20] \
                if found.is_dir() else []
            holders = set().union(*(owners(path) for path in files or [found]))
            if not holders:
                print(f"{name}: {variable}: {found} comes from no package")
            elif not holders & installed:
                wrong.append(f"{name}: {variable}: {found} comes from {', '.join(sorted(holders))}, "
                             "which neither the README's set-up line nor the preset's row installs")
    print(f"{checked} configured presets checked against their rows")
    if wrong:
        print("\n".join(wrong), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
