"""Runs the Python examples of every docs page (README.md, docs/*.md,
bench/README.md) as pasted, under pytest's doctest:

    python3 tests/docs_doctest.py SOURCE_DIR SCRATCH_DIR [PYTEST_OPTION]...

doctest reads an example's expected output up to the next blank line, so
the closing fence of a Markdown code block would count as output: each
page is copied to SCRATCH_DIR with its fence lines blanked, line for line,
and pytest --doctest-glob runs the copies there, in SCRATCH_DIR, where the
examples make their files. A failure names the page and line as they are
in the source.
"""
import pathlib
import re
import shutil
import sys

import pytest

FENCE = re.compile(r"^```\S*\s*$", re.MULTILINE)


def main(source, scratch, *options):
    source, scratch = pathlib.Path(source), pathlib.Path(scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    pages = [source / "README.md", *sorted((source / "docs").glob("*.md")), source / "bench" / "README.md"]
    for page in pages:
        copy = scratch / page.relative_to(source)
        copy.parent.mkdir(parents=True, exist_ok=True)
        copy.write_text(FENCE.sub("", page.read_text()))
    return pytest.main(["--doctest-glob=*.md", "-p", "no:cacheprovider", "--rootdir", str(scratch),
                        "-o", "doctest_optionflags=ELLIPSIS NORMALIZE_WHITESPACE", *options, str(scratch)])


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
