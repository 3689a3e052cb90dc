"""No input crashes the interpreter: every file of the fuzz corpora and regressions goes through
open() and analyse(); only the documented exceptions come out."""
import pytest

import xq_scriptutil
from conftest import SOURCE

FUZZ_FILES = sorted(p for d in ("corpus", "regressions") for p in (SOURCE / "fuzz" / d).rglob("*") if p.is_file())


def test_there_are_inputs():
    assert len(FUZZ_FILES) > 50


@pytest.mark.parametrize("path", FUZZ_FILES, ids=[str(p.relative_to(SOURCE / "fuzz")) for p in FUZZ_FILES])
def test_fuzz_inputs_through_open_and_analyse(path):
    with xq_scriptutil.open(str(path)) as script:
        for cmd in script:
            cmd.to_dict()
            for p in cmd.parameters:
                for reader in (cmd.get_str, cmd.get_int, cmd.get_list):
                    try:
                        reader(p.name)
                    except (KeyError, TypeError):
                        pass
        for e in script.errors:
            assert e.line >= 0 and e.reason
        script.header.encoding
    data = path.read_bytes()
    for text in (data, data[:4096]):
        try:
            xq_scriptutil.analyse(text).to_dict()
        except xq_scriptutil.ParseError as e:
            assert e.line >= 1 and e.column >= 1


HOSTILE_TEXTS = [
    b"",
    b"\x00",
    b":a:{" + b"{" * 5000 + b"};",
    b":a:{b=" + b"x" * 70000 + b"};",
    b":a:{b=1&&2000000000};",
    b":a:{b=\"\xff\xfe\"};",
    b":a:{b=\"unterminated};",
    ":a:{b=\"\udcff\"};".encode("utf-8", "surrogatepass"),
]


@pytest.mark.parametrize("text", HOSTILE_TEXTS, ids=[str(i) for i in range(len(HOSTILE_TEXTS))])
def test_hostile_command_texts(text):
    try:
        cmd = xq_scriptutil.analyse(text)
    except xq_scriptutil.ParseError:
        return
    cmd.to_dict()
