"""Type checkers find the installed package's stubs: mypy (when it is installed) passes the
README examples and rejects a call the stubs do not allow."""
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

from conftest import SOURCE

pytest.importorskip("mypy", reason="mypy (Debian python3-mypy) is not installed")

EXAMPLES = [(readme, i, block)
            for readme in ("README.md", "python/README.md")
            for i, block in enumerate(re.findall(r"```python\n(.*?)```", (SOURCE / readme).read_text(), re.S))]


def mypy(tmp_path, code):
    program = tmp_path / "program.py"
    program.write_text(code)
    run = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                          "--cache-dir", str(tmp_path / "cache"), str(program)],
                         capture_output=True, text=True, check=False, cwd=tmp_path)
    shutil.rmtree(tmp_path / "cache", ignore_errors=True)
    return run


def test_there_are_examples():
    assert len(EXAMPLES) >= 3


@pytest.mark.parametrize("readme,index,code", EXAMPLES, ids=[f"{r}-{i}" for r, i, _ in EXAMPLES])
def test_readme_examples_pass_mypy(tmp_path, readme, index, code):
    run = mypy(tmp_path, code)
    assert run.returncode == 0, run.stdout + run.stderr


def test_mypy_uses_the_stubs(tmp_path):
    run = mypy(tmp_path, "import xq_scriptutil\n"
                         "xq_scriptutil.open(3)\n"
                         "n: str = xq_scriptutil.analyse(':a:{b=1};').get_float('b')\n")
    assert run.returncode == 1
    assert 'Argument 1 to "open" has incompatible type "int"' in run.stdout
    assert 'Incompatible types in assignment (expression has type "float", variable has type "str")' in run.stdout


def test_the_stubs_pass_mypy_strict(tmp_path):
    # Checked as sources of their own (not as an installed package, whose faults mypy hides).
    import xq_scriptutil
    stubs = str(pathlib.Path(xq_scriptutil.__file__).parent / "__init__.pyi")
    run = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                          "--cache-dir", str(tmp_path / "cache"), stubs],
                         capture_output=True, text=True, check=False, cwd=tmp_path)
    assert run.returncode == 0, run.stdout + run.stderr
