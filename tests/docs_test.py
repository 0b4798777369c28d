"""The docs' examples, tried as a reader would try them, on every page:
README.md, docs/*.md and bench/README.md, whoever wrote them.

- Each ```cpp and ```c block is a whole translation unit, compiled
  warning-free with -Werror against the library; one with a main() is
  linked and run, and when the prose before the next block ends in
  "prints:", that ```text block is what it must print.
- Each ```console block is run, a page's blocks in order in one scratch
  directory: every "$ " line is a command for bash, with neldec and nelfp
  on the PATH, and the lines under it are what it must print (standard
  output and error together). A "$ cat FILE" of a file that is not there
  shows what the file holds: the test writes it. Examples whose output
  cannot be shown as it is (timings) go in ```sh blocks, which are not run.
- The ```python examples run under pytest's doctest in the python preset
  (docs_doctest.py).
- The rooms of docs/architecture.md: every source file includes only the
  headers of its own room and of those its row names.

    NELDEC_SOURCE_DIR=. NELDEC_PROGRAMS=build/default/src NELDEC_CXX=g++ \\
    NELDEC_INCLUDE="include|build/default/include" \\
    NELDEC_LIBRARY=build/default/src/libneldec_decoding.a python3 -m pytest tests/docs_test.py
"""
import os
import pathlib
import re
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("NELDEC_SOURCE_DIR", ".")).resolve()
PAGES = [SOURCE / "README.md", *sorted((SOURCE / "docs").glob("*.md")), SOURCE / "bench" / "README.md"]
FENCE = re.compile(r"^```(\S*)\s*$")
WARNINGS = {"cpp": ["-std=c++20", "-Wall", "-Wextra", "-Wpedantic", "-Wconversion", "-Wsign-conversion", "-Wshadow",
                     "-Werror"],
            "c": ["-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror"]}


def blocks(page):
    """(language, text, line, prose before it) of each fenced block."""
    found, prose, language, text, start = [], [], None, [], 0
    for number, line in enumerate(page.read_text().splitlines(), 1):
        fence = FENCE.match(line)
        if language is None:
            if fence:
                language, text, start = fence.group(1), [], number
            else:
                prose.append(line)
        elif line.rstrip() == "```":
            found.append((language, "".join(f"{t}\n" for t in text), start, "\n".join(prose).strip()))
            language, prose = None, []
        else:
            text.append(line)
    return found


def name(page):
    return str(page.relative_to(SOURCE))


def programs():
    """Each compiled block, and what it must print (None: not said)."""
    for page in PAGES:
        found = blocks(page)
        for i, (language, text, line, prose) in enumerate(found):
            # A firmware's example runs on its board, built and run by the firmware presets.
            if language not in ("cpp", "c") or prose.endswith("-->") and "firmware example:" in prose:
                continue
            printed = None
            if i + 1 < len(found) and found[i + 1][0] == "text" and found[i + 1][3].endswith("prints:"):
                printed = found[i + 1][1]
            yield pytest.param(language, text, printed, id=f"{name(page)}:{line}")


def tool(variable):
    value = os.environ.get(variable, "")
    return value.split("|") if value else []


@pytest.mark.parametrize("language,text,printed", programs())
def test_the_code_compiles_warning_free_and_prints_what_it_says(language, text, printed, tmp_path):
    compiler = tool("NELDEC_CXX" if language == "cpp" else "NELDEC_C")
    if not compiler:
        pytest.skip(f"no compiler for {language}")
    source = tmp_path / f"example.{language}"
    source.write_text(text)
    command = [*compiler, *tool("NELDEC_CXX_FLAGS"), *WARNINGS[language],
               *(f"-I{directory}" for directory in tool("NELDEC_INCLUDE")), str(source)]
    runs = re.search(r"\bint\s+main\s*\(", text) is not None
    if runs:
        command += [*tool("NELDEC_LIBRARY"), "-o", str(tmp_path / "example")]
        if language == "c":
            command += ["-lstdc++", "-lm"]  # the library is C++
    else:
        command += ["-c", "-o", str(tmp_path / "example.o")]
    built = subprocess.run(command, capture_output=True, text=True, check=False)
    assert built.returncode == 0, built.stderr
    if runs:
        ran = subprocess.run([tmp_path / "example"], capture_output=True, text=True, check=False)
        assert ran.returncode == 0, ran.stderr
        if printed is not None:
            assert ran.stdout == printed


def sessions():
    for page in PAGES:
        if any(language == "console" for language, *_ in blocks(page)):
            yield pytest.param(page, id=name(page))


def commands(text):
    """Each "$ " command of a console block and the lines shown under it."""
    found = []
    for line in text.splitlines():
        if line.startswith("$ "):
            found.append([line[2:], ""])
        elif found:
            found[-1][1] += line + "\n"
    return found


@pytest.mark.parametrize("page", sessions())
def test_the_shell_examples_print_what_they_show(page, tmp_path):
    environment = {"PATH": f"{os.environ['NELDEC_PROGRAMS']}:/usr/bin:/bin", "LC_ALL": "C.UTF-8",
                   "HOME": str(tmp_path)}
    wrong = []
    for language, text, line, _ in blocks(page):
        if language != "console":
            continue
        for command, shown in commands(text):
            shown_file = re.fullmatch(r"cat (\S+)", command)
            if shown_file and not (tmp_path / shown_file.group(1)).exists():
                (tmp_path / shown_file.group(1)).write_text(shown)
                continue
            ran = subprocess.run(["bash", "-c", command], cwd=tmp_path, env=environment, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
            if ran.stdout != shown:
                wrong.append(f"{name(page)}:{line}: $ {command}\n--- shown\n{shown}--- printed\n{ran.stdout}")
    assert not wrong, "\n".join(wrong)


def rooms():
    """The rooms of docs/architecture.md: their paths, and the rooms each may include."""
    text = (SOURCE / "docs" / "architecture.md").read_text()
    table = text.split("## The rooms, and what each may include", 1)[1].split("\n## ", 1)[0]
    found = []
    for row in table.splitlines():
        if row.startswith("| `"):
            cells = [cell.strip() for cell in row.strip().strip("|").split("|")]
            found.append((re.findall(r"`([^`]+)`", cells[0]), re.findall(r"`([^`]+)`", cells[-1])))
    return found


def room_of(path, all_rooms):
    """The room a source file belongs to: the one whose path holds it most closely."""
    relative = str(path.relative_to(SOURCE))
    best = None
    for paths, _ in all_rooms:
        for room in paths:
            if (relative.startswith(room) if room.endswith("/") else relative == room) and \
                    (best is None or len(room) > len(best[0])):
                best = (room, paths)
    return best[1] if best else None


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def included(path):
    """The project's files that a source file includes."""
    for kind, header in INCLUDE.findall(path.read_text()):
        if kind == "<":
            if header.startswith("neldec/"):
                yield SOURCE / "include" / header
            continue
        for directory in (path.parent, SOURCE / "src", SOURCE / "include", SOURCE / "web"):
            if (directory / header).exists():
                yield (directory / header).resolve()
                break
        else:
            raise AssertionError(f"{path.relative_to(SOURCE)}: no {header}")


def test_each_room_includes_only_what_the_architecture_page_allows():
    all_rooms = rooms()
    assert len(all_rooms) >= 8
    wrong = []
    for paths, allowed in all_rooms:
        files = [file for room in paths for file in
                 ((SOURCE / room).rglob("*") if room.endswith("/") else [SOURCE / room])
                 if file.suffix in (".cpp", ".hpp", ".h") and room_of(file, all_rooms) is paths]
        assert files, paths
        may = set(paths) | set(allowed)
        for file in files:
            for header in included(file):
                owner = room_of(header, all_rooms)
                if owner is None or not set(owner) & may:
                    wrong.append(f"{file.relative_to(SOURCE)} includes {header.relative_to(SOURCE)}")
    assert not wrong, "\n".join(wrong)
