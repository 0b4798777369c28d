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


def dependencies(packages):
    """{package: what it names} for the packages and all that apt-get install -y brings with them.

    One apt-cache call for every row: each package it lists is followed by
    its dependencies, and a virtual one by the packages that provide it.
    """
    listed = subprocess.run(["apt-cache", "depends", "--recurse", "--no-suggests", "--no-conflicts", "--no-breaks",
                             "--no-replaces", "--no-enhances", *sorted(set(packages))],
                            capture_output=True, text=True, check=True).stdout
    graph, named = {}, None
    for line in listed.splitlines():
        if not line.startswith(" "):
            named = graph.setdefault(line.strip(), set())
        elif named is not None:
            named.add(line.split(": ", 1)[-1].strip())
    return graph


def closure(graph, packages):
    """The packages and everything they bring that apt-cache lists, virtual ones (in <>) left out."""
    reached, todo = set(), list(packages)
    while todo:
        package = todo.pop()
        if package not in reached:
            reached.add(package)
            todo.extend(graph.get(package, ()))
    return {package for package in reached if package in graph and not package.startswith("<")}


def required():
    """What every Debian root has: the packages of priority required."""
    listed = subprocess.run(["dpkg-query", "-W", "-f", "${Package}\t${Priority}\n"],
                            capture_output=True, text=True, check=True).stdout
    return {line.split("\t")[0] for line in listed.splitlines() if line.endswith("\trequired")}


def found_paths(cache):
    """The programs, files and directories a configured tree's cache found outside it."""
    for line in cache.read_text(errors="replace").splitlines():
        entry = re.fullmatch(r"([A-Za-z0-9_.+-]+):(FILEPATH|PATH|UNINITIALIZED|INTERNAL)=(.+)", line)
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
        path = pathlib.Path(value)
        if path.is_absolute() and path.exists() and not path.resolve().is_relative_to(SOURCE):
            yield entry.group(1), path


def candidates(path):
    """The names dpkg may know a path by, its target's once links are followed."""
    # dpkg names a merged /usr's programs by their old /bin and /lib paths too.
    merged = [pathlib.Path(str(p).replace("/usr/", "/", 1)) for p in (path, path.resolve())
              if str(p).startswith(("/usr/bin/", "/usr/sbin/", "/usr/lib/"))]
    return list(dict.fromkeys([path, path.resolve(), *merged]))


def holders(paths):
    """{path: the packages that hold it}, for those a package holds: one dpkg-query for them all."""
    held = {}
    paths = sorted({str(path) for path in paths})
    for start in range(0, len(paths), 500):
        run = subprocess.run(["dpkg-query", "-S", *paths[start:start + 500]], capture_output=True, text=True,
                             check=False)
        for line in run.stdout.splitlines():
            packages, path = line.rsplit(": ", 1)
            held.setdefault(path, set()).update(p.strip().split(":")[0] for p in packages.split(","))
    return held


def owners(path, held):
    """The packages that hold a path, or its target once links are followed."""
    for candidate in candidates(path):
        if str(candidate) in held:
            return held[str(candidate)]
    return set()


def main():
    presets = {p["name"] for p in json.loads((SOURCE / "CMakePresets.json").read_text())["workflowPresets"]}
    table = rows()
    wrong = [f"docs/building.md: no row for the preset {name}" for name in sorted(presets - table.keys())]
    wrong += [f"docs/building.md: a row for {name}, which is no preset" for name in sorted(table.keys() - presets)]
    readme = [p for line in install_lines((SOURCE / "README.md").read_text()) for p in line]
    found = {}
    for name, packages in sorted(table.items()):
        cache = SOURCE / "build" / ("default" if name in ("example", "test") else name) / "CMakeCache.txt"
        if cache.exists():
            # A directory by the files in it, which are what the build reads:
            # several packages may share the directory itself.
            found[name] = [(variable, path, sorted(f for f in path.iterdir() if f.is_file() and not f.is_symlink())[:20]
                            if path.is_dir() else []) for variable, path in found_paths(cache)]
    graph = dependencies(readme + [p for name in found for p in table[name]])
    held = holders(c for paths in found.values() for _, path, files in paths for f in files or [path]
                   for c in candidates(f))
    everywhere = required()
    for name, paths in found.items():
        installed = closure(graph, readme + table[name]) | everywhere
        for variable, path, files in paths:
            owned = set().union(*(owners(f, held) for f in files or [path]))
            if not owned:
                print(f"{name}: {variable}: {path} comes from no package")
            elif not owned & installed:
                wrong.append(f"{name}: {variable}: {path} comes from {', '.join(sorted(owned))}, "
                             "which neither the README's set-up line nor the preset's row installs")
    checked = len(found)
    print(f"{checked} configured presets checked against their rows")
    if wrong:
        print("\n".join(wrong), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
