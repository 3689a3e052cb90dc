"""The library's value rule in create(): a value reads back as exactly what was written, or the
write is refused with the reason and nothing is left."""
import math
import os

import pytest

import xq_scriptutil

EXACT = [
    ("tiny fraction", 1e-10),
    ("many digits", 123456789.123456789),
    ("whole fraction", 3.0),
    ("negative", -0.25),
    ("smallest double", 5e-324),
    ("large", 1e20),
    ("limits of 32 bits", [2**31 - 1, -2**31]),
    ("text with a line feed and a tab", "a\nb\tc"),
    ("quotes and backslashes", 'say "hi" \\ bye'),
]


@pytest.mark.parametrize("case,value", EXACT, ids=[c[0] for c in EXACT])
def test_values_read_back_exactly(tmp_path, case, value):
    path = str(tmp_path / "NWCfg_v.txt")
    with xq_scriptutil.create(path, 3) as w:
        w.write("cfg-subnet", params={"id": 1, "v": value})
    with xq_scriptutil.open(path) as script:
        got = [c.to_dict() for c in script][0]["parameters"][1]["values"]
    want = value if isinstance(value, list) else [value]
    assert got == want
    assert [type(g) for g in got] == [type(v) for v in want]


REFUSED = [
    # params, script type, exception, text of the reason
    ({"v": 2**40}, 3, ValueError, "beyond signed 32 bits"),
    ({"v": 2**31}, 3, ValueError, "beyond signed 32 bits"),
    ({"v": 2**70}, 3, ValueError, "beyond signed 32 bits"),
    ({"v": "a\0b"}, 3, ValueError, "zero byte"),
    ({"v": "a\rb"}, 3, ValueError, "carriage return"),
    ({"v": math.nan}, 3, ValueError, "NaN"),
    ({"v": math.inf}, 3, ValueError, "infinity"),
    ({"v": -math.inf}, 3, ValueError, "infinity"),
    ({None: 1}, 3, TypeError, "must be str, not NoneType"),
    ({"v": "\u5317\u4eac"}, 8, ValueError, "names no encoding"),
    ({"\u5317": 1}, 8, ValueError, "names no encoding"),
    ({"a\0b": 1}, 3, ValueError, "'a\\\\x00b': a zero byte"),
    ({"v": "x" * 70000}, 3, ValueError, "longer than the reader reads"),
]


@pytest.mark.parametrize("params,script_type,error,text", REFUSED, ids=[str(i) for i in range(len(REFUSED))])
def test_values_without_a_script_text_are_refused(tmp_path, params, script_type, error, text):
    path = str(tmp_path / "out.txt")
    with pytest.raises(error, match=text):
        with xq_scriptutil.create(path, script_type) as w:
            w.write("cfg-subnet", params={"id": 1, **params})
    assert os.listdir(tmp_path) == []


def test_texts_the_encoding_cannot_hold_are_refused(tmp_path):
    path = str(tmp_path / "out.txt")
    with pytest.raises(ValueError, match="ISO8859-1 cannot hold"):
        with xq_scriptutil.create(path, 3, encoding="ISO8859-1") as w:
            w.write("cfg-subnet", params={"id": 1, "name": "\u5317\u4eac"})
    assert os.listdir(tmp_path) == []


def test_a_type_without_title_takes_ascii(tmp_path):
    path = str(tmp_path / "general.txt")
    with xq_scriptutil.create(path, 8) as w:
        w.write("cfg-subnet", params={"id": 1, "name": "plain ascii"})
    with xq_scriptutil.open(path) as script:
        assert [c.get_str("name") for c in script] == ["plain ascii"]


@pytest.mark.parametrize("text,encoding,error", [("a\0b", "UTF-8", "zero byte"),
                                                 ("\u5317\u4eac", "ISO8859-1", "cannot be written in ISO8859-1")])
def test_comments_that_cannot_be_written_whole_are_refused(tmp_path, text, encoding, error):
    path = str(tmp_path / "out.txt")
    with pytest.raises(ValueError, match=error):
        with xq_scriptutil.create(path, 3, encoding=encoding) as w:
            w.comment(text)
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("name,script_type,error", [("cfg-a\0b", 3, "zero byte"), ("cfg-\u5317", 8, "names no encoding")])
def test_command_names_without_a_script_text_are_refused(tmp_path, name, script_type, error):
    path = str(tmp_path / "out.txt")
    with pytest.raises(ValueError, match=error):
        with xq_scriptutil.create(path, script_type) as w:
            w.write(name, 0x7F400001, {"id": 1})
    assert os.listdir(tmp_path) == []
