#!/usr/bin/env python3
"""Runs the commands of docs/TUTORIAL.md, so the guide cannot drift from the tools.

    run_tutorial.py TUTORIAL.md BIN_DIR

Every ```sh block of the guide is run, in order, as one bash script (errors
stop it) in a fresh folder that holds what the guide's reader has in the
build's bin folder: the tools and the sample scenes. A ```output block right
after a ```sh block is what that block must print on standard output, line
for line. A command that opens the window to watch a project (--watch) is
started, left running for a few seconds and must still be running then.
Exit code 0 when every block did what the guide says; otherwise the first
block that did not, with what it printed, and exit code 1.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

WATCH_SECONDS = 4


def blocks(text):
    """(kind, body) of every fenced block, in order."""
    return [(m.group(1), m.group(2)) for m in
            re.finditer(r"^```(\w*)\n(.*?)^```$", text, re.S | re.M)]


def script(body):
    """The block as bash: a --watch command runs for a while in the background."""
    lines = []
    for line in body.splitlines():
        if "--watch" in line and not line.lstrip().startswith("#"):
            lines.append(f"timeout {WATCH_SECONDS} {line.strip()} && exit 1; "
                         f"[ $? -eq 124 ] || exit 1")
        else:
            lines.append(line)
    return "set -euo pipefail\n" + "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    guide, bindir = sys.argv[1], os.path.abspath(sys.argv[2])
    with open(guide, encoding="utf-8") as f:
        found = blocks(f.read())
    runs = [(i, body) for i, (kind, body) in enumerate(found) if kind == "sh"]
    if not runs:
        print(f"{guide}: no ```sh blocks", file=sys.stderr)
        return 1
    work = tempfile.mkdtemp(prefix="varlings-tutorial-")
    try:
        for name in os.listdir(bindir):
            if name in ("v3d", "ifeview", "scenes", "data.dat"):
                os.symlink(os.path.join(bindir, name), os.path.join(work, name))
        for number, (index, body) in enumerate(runs, 1):
            result = subprocess.run(["bash", "-c", script(body)], cwd=work,
                                    capture_output=True, text=True)
            said = result.stdout + result.stderr
            if result.returncode != 0:
                print(f"block {number} failed (exit {result.returncode}):\n{body}\n{said}",
                      file=sys.stderr)
                return 1
            if index + 1 < len(found) and found[index + 1][0] == "output":
                expected = found[index + 1][1].splitlines()
                got = result.stdout.splitlines()
                if got != expected:
                    print(f"block {number} printed something else:\n{body}\n"
                          f"expected:\n" + "\n".join(expected) + "\ngot:\n" + "\n".join(got),
                          file=sys.stderr)
                    return 1
            print(f"block {number} of {len(runs)}: ok")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
