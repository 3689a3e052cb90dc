"""The examples of python/README.md run as they stand."""
import re
import subprocess
import sys

import pytest

from conftest import SOURCE, example

BLOCKS = re.findall(r"```python\n(.*?)```", (SOURCE / "python" / "README.md").read_text(), re.S)


def test_the_readme_has_a_read_and_a_write_example():
    assert len(BLOCKS) == 2
    assert len(BLOCKS[0].strip().splitlines()) <= 10


def run(code, cwd, *args):
    return subprocess.run([sys.executable, "-c", code, *args], cwd=cwd, capture_output=True, text=True, check=False)


def test_read_example_prints_the_commands_and_the_refused_ones(tmp_path):
    out = run(BLOCKS[0], tmp_path, example("NEData_65539_ne-damaged-03.txt"))
    assert out.returncode == 0, out.stderr
    assert out.stderr == ""
    lines = out.stdout.splitlines()  # the parser's own lines never reach standard output
    assert lines[0] == "UTF-8 2.1.3.2"
    assert lines[1] == "8 cfg-nepara [('neid', [65539]), ('name', ['ne-damaged-03'])]"
    damaged = example("NEData_65539_ne-damaged-03.txt")
    assert lines[2:] == [damaged + ':10:24: unexpected "slot", expected "&", "&&", "," or "}"',
                         damaged + ':12:32: unexpected "}", expected parameter name',
                         damaged + ':14:39: unexpected end of text, expected ";"']


def test_write_example_writes_a_sealed_script(tmp_path):
    out = run(BLOCKS[1], tmp_path)
    assert out.returncode == 0, out.stderr
    assert out.stdout == "matches\n"
    written = (tmp_path / "NEData_65537_ne-shanghai-01.txt").read_text(encoding="utf-8")
    assert "// boards of the east shelf\n" in written
    assert ":cfg-nepara:{neid=65537, name=\"ne-shanghai-01\", state=online};" in written
    assert "route={slot=1, port=2}&{slot=3}" in written
    assert "\n// FileCheckCode = " in written
    assert [p.name for p in tmp_path.iterdir()] == ["NEData_65537_ne-shanghai-01.txt"]
