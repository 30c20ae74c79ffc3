#!/usr/bin/env python3
"""Runs the examples of the user guide and compares what they print.

An example is a fenced block whose info string is "sh example":

    ```sh example
    $ dravik-run -i examples/items.csv examples/copy.xml
    id:integer,name,price:number,note
    1,"Widget, large",19.99,
    ```

Each line starting with "$ " is a command (a line ending in "\\" goes on
on the next line); the lines after it, up to the next command or the end of
the block, are what it must print on standard output, line for line (a line
"..." stands for any number of lines). A command's exit status must be 0,
unless the line after the command text says "# exit N" at its end. The
commands of one page run one after the other in one folder of their own that
holds a copy of examples/, with dravik-run on the PATH and the private
servers' connections in the environment: PGHOST, PGPORT, PGUSER,
PGPASSWORD, PGDATABASE (PostgreSQL), CH_URL, CH_USER, CH_PASSWORD
(ClickHouse).

    docs_examples_test.py SOURCE_DIR APP_DIR PG_INFO CLICKHOUSE_INFO
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```sh example\s*$")
EXIT = re.compile(r"\s#\s*exit\s+(\d+)\s*$")


def read_info(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                values[key] = value
    return values


def examples(path):
    """Yields (line number, command, expected exit, expected lines)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        if not FENCE.match(lines[i]):
            i += 1
            continue
        i += 1
        command = None
        while i < len(lines) and not lines[i].startswith("```"):
            line = lines[i]
            if line.startswith("$ "):
                if command:
                    yield command
                start = i + 1
                text = line[2:]
                while text.endswith("\\") and i + 1 < len(lines):
                    i += 1
                    text = text + "\n" + lines[i]
                status = 0
                m = EXIT.search(text)
                if m:
                    status = int(m.group(1))
                    text = text[: m.start()]
                command = [start, text, status, []]
            elif command:
                command[3].append(line)
            i += 1
        if command:
            yield command
        i += 1


def matches(expected, actual):
    """Line for line, "..." standing for any lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[k:]) for k in range(len(actual) + 1))
    return bool(actual) and expected[0] == actual[0] and matches(expected[1:], actual[1:])


def main():
    source, app_dir, pg_info, ch_info = sys.argv[1:5]
    env = dict(os.environ)
    env["PATH"] = app_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    env["LC_ALL"] = "C.UTF-8"
    pg = read_info(pg_info)
    for key in ("PGHOST", "PGPORT", "PGUSER", "PGPASSWORD", "PGDATABASE"):
        env[key] = pg[key]
    env["PATH"] = pg["PG_BIN"] + os.pathsep + env["PATH"]
    ch = read_info(ch_info)
    env["CH_URL"] = ch["CH_URL"]
    env["CH_USER"] = ch["CH_USER2"]
    env["CH_PASSWORD"] = ch["CH_PASSWORD2"]

    docs = os.path.join(source, "docs")
    pages = sorted(os.path.join(root, name) for root, _, names in os.walk(docs)
                   for name in names if name.endswith(".md"))
    failures = 0
    count = 0
    for page in pages:
        found = list(examples(page))
        if not found:
            continue
        work = tempfile.mkdtemp(prefix="dravik-docs.")
        try:
            shutil.copytree(os.path.join(source, "examples"), os.path.join(work, "examples"))
            for line, command, status, expected in found:
                count += 1
                run = subprocess.run(["bash", "-c", "set -o pipefail\n" + command], cwd=work, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
                actual = run.stdout.decode("utf-8", "replace").rstrip("\n")
                actual = [l.rstrip() for l in actual.split("\n")] if actual else []
                wanted = [l.rstrip() for l in expected]
                while wanted and wanted[-1] == "":
                    wanted.pop()
                where = "%s:%d" % (os.path.relpath(page, source), line)
                if run.returncode != status:
                    failures += 1
                    print("%s: exit %d, not %d: %s\n%s" % (where, run.returncode, status, command,
                          run.stderr.decode("utf-8", "replace")))
                elif not matches(wanted, actual):
                    failures += 1
                    print("%s: %s\n--- expected\n%s\n--- printed\n%s" % (where, command, "\n".join(wanted),
                          "\n".join(actual)))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    print("%d examples, %d failed" % (count, failures))
    if count == 0:
        print("no examples found in docs/")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
