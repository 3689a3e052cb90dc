"""Shared pieces of the module's tests: where the sources, the examples and the installed tool are."""
import json
import os
import pathlib
import subprocess

import pytest

import xq_scriptutil

SOURCE = pathlib.Path(os.environ.get("XQ_PY_SOURCE", pathlib.Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE / "examples"
TOOL = os.environ.get("XQ_PY_TOOL", "xqscript")


def example(name):
    return str(EXAMPLES / name)


def tool_dump(path):
    """The commands `xqscript dump --jsonl` prints for `path`, as dicts."""
    run = subprocess.run([TOOL, "--no-progress", "dump", "--jsonl", path], capture_output=True, check=False)
    assert run.returncode in (0, 1), run.stderr
    return [json.loads(line) for line in run.stdout.decode("utf-8").splitlines()]


@pytest.fixture
def commands():
    """Registers command names of a test's own range; the registry is process-wide, so the
    names are unique to each test that uses them."""
    def register(names):
        xq_scriptutil.register_commands(names)
        return names
    return register
