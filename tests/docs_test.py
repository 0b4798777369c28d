"""The docs' examples, tried as a reader would try them, on every page:
README.md, docs/*.md and bench/README.md, whoever wrote them.

- Each ```cpp and ```c block is a whole translation unit, compiled
  against the library with the warnings on, with -Werror where
  NELDEC_WERROR=1 (as in CI); one with a main() is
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
import itertools
import os
import pathlib
import re
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("NELDEC_SOURCE_DIR", ".")).resolve()
PAGES = [SOURCE / "README.md", *sorted((SOURCE / "docs").glob("*.md")), SOURCE / "bench" / "README.md"]
FENCE = re.compile(r"^```(\S*)\s*$")
# Warnings are errors where the build says so (NELDEC_WERROR, as in CI).
WERROR = ["-Werror"] if os.environ.get("NELDEC_WERROR") == "1" else []
WARNINGS = {"cpp": ["-std=c++20", "-Wall", "-Wextra", "-Wpedantic", "-Wconversion", "-Wsign-conversion", "-Wshadow",
                     *WERROR],
            "c": ["-std=c99", "-Wall", "-Wextra", "-Wpedantic", *WERROR]}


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


# The files the man pages' examples read, as small as shows each at work.
MAN_FILES = {
    "dump.bin": bytes.fromhex("7d002d 400001 c0ffff"),
    "log.bin": bytes(16) + bytes.fromhex("2d007d00ee000000 010040ee00000000"),
    "big.bin": bytes.fromhex("7d002d") * 1000,
    "device.log": b"7D 00 2D\n30 00 01\n",
    "setpoints.txt": b"# set, bytes\n0.045 7D 00 2D\n1 40 00 01\n",
}
# A GROFF escape and the character it stands for.
MAN_ESCAPES = {r"\-": "-", r"\(aq": "'", r"\(rs": "\\", r"\(lq": '"', r"\(rq": '"', r"\&": ""}


def unescaped(text):
    return re.sub("|".join(re.escape(e) for e in MAN_ESCAPES), lambda m: MAN_ESCAPES[m.group(0)], text)


def man_examples(page):
    """Each example in a man page's EXAMPLES: (command, the lines shown under it, the line the prose after it
    says is printed last, the exit status the prose gives). nelfp's show lines; neldec's say it in prose."""
    section = page.read_text().split("\n.SH EXAMPLES\n", 1)[1].split("\n.SH ", 1)[0]
    found = []
    for example in re.split(r'^(?=\.RB "\$ ")', section, flags=re.MULTILINE)[1:]:
        first, *rest = example.splitlines()
        shown = "".join(unescaped(line) + "\n" for line in itertools.takewhile(lambda l: not l.startswith("."), rest))
        printed = re.search(r'^\.BR? "?(.*?)"?(?: \.)?$', "\n".join(rest), flags=re.MULTILINE)
        status = re.search(r"exits with (\d)", example)
        found.append((unescaped(re.fullmatch(r'\.RB "\$ " "(.*)"', first).group(1)), shown,
                      unescaped(printed.group(1)) if printed else None, int(status.group(1)) if status else None))
    return found


@pytest.mark.parametrize("page", ["neldec.1.in", "nelfp.1.in"])
def test_the_man_pages_examples_run(page, tmp_path):
    for file, content in MAN_FILES.items():
        (tmp_path / file).write_bytes(content)
    environment = {"PATH": f"{os.environ['NELDEC_PROGRAMS']}:/usr/bin:/bin", "LC_ALL": "C.UTF-8",
                   "HOME": str(tmp_path)}
    examples = man_examples(SOURCE / "docs" / page)
    assert examples
    wrong = []
    for command, shown, last, status in examples:
        # The log is not growing here: tail -f would wait for more.
        ran = subprocess.run(["bash", "-c", command.replace("tail -f", "tail -n +1")], cwd=tmp_path, env=environment,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, check=False)
        if last is not None:
            good = ran.stdout.splitlines()[-1:] == [last] and status in (None, ran.returncode)
        elif shown:
            good = ran.stdout == shown
        else:
            # An example whose output the page does not show runs cleanly.
            good = ran.returncode == 0 and ran.stderr == ""
        if not good:
            wrong.append(f"docs/{page}: $ {command}\n--- shown\n{shown or last}\n--- printed (status "
                         f"{ran.returncode})\n{ran.stdout}{ran.stderr}")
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
