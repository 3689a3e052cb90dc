"""Writing scripts from Python values and reading them back; no partial file after a failure."""
import hashlib
import os
import subprocess
import sys
import types

import pytest

import xq_scriptutil

# params as written, parameters as read back (name, values, groups as dicts)
ROUND_TRIPS = [
    ("numbers", {"neid": 65537, "slot": 2, "delta": -5},
     [{"name": "neid", "values": [65537]}, {"name": "slot", "values": [2]}, {"name": "delta", "values": [-5]}]),
    # Whole numbers beyond 32 signed bits have no script number (refused, test_write_values);
    # as texts they read back as the texts they are (get_uint reads them).
    ("beyond 32 bits signed as texts", {"neid": "4294967295", "big": str(2**40)},
     [{"name": "neid", "values": ["4294967295"]}, {"name": "big", "values": [str(2**40)]}]),
    ("lists", {"slot": [1, 2, 3], "names": ["a", "B c"]},
     [{"name": "slot", "values": [1, 2, 3]}, {"name": "names", "values": ["a", "B c"]}]),
    ("texts keep case, blanks and specials", {"name": 'Line "east"; {1}, back\\slash', "empty": ""},
     [{"name": "name", "values": ['Line "east"; {1}, back\\slash']}, {"name": "empty", "values": [""]}]),
    ("texts that look like numbers stay texts", {"id": "12", "hex": "0x1f"},
     [{"name": "id", "values": ["12"]}, {"name": "hex", "values": ["0x1f"]}]),
    ("fractions", {"gain": 1.5, "loss": -0.25},
     [{"name": "gain", "values": [1.5]}, {"name": "loss", "values": [-0.25]}]),
    ("non-ASCII", {"name": "\u5317\u4eac\u4e8c\u53f7\u7ad9"},
     [{"name": "name", "values": ["\u5317\u4eac\u4e8c\u53f7\u7ad9"]}]),
    ("one object group", {"route": {"slot": 1, "port": 2}},
     [{"name": "route", "groups": [[{"name": "slot", "values": [1]}, {"name": "port", "values": [2]}]]}]),
    ("several and nested groups", {"route": [{"slot": 1}, {"hop": {"ne": 7, "tag": "x"}}]},
     [{"name": "route", "groups": [[{"name": "slot", "values": [1]}],
                                   [{"name": "hop", "groups": [[{"name": "ne", "values": [7]},
                                                                 {"name": "tag", "values": ["x"]}]]}]]}]),
    ("any mapping", types.MappingProxyType({"a": 1, "b": {"c": 2}}),
     [{"name": "a", "values": [1]}, {"name": "b", "groups": [[{"name": "c", "values": [2]}]]}]),
    ("pairs keep repeated names", [("a", 1), ("a", 2)],
     [{"name": "a", "values": [1]}, {"name": "a", "values": [2]}]),
    ("a long command wraps and reads back", {f"p{i}": "v" * 10 for i in range(20)},
     [{"name": f"p{i}", "values": ["v" * 10]} for i in range(20)]),
]


@pytest.fixture
def names(commands):
    return commands({"py-write-a": 0x7F100001, "py-write-b": 0x7F100002})


@pytest.mark.parametrize("encoding", ["UTF-8", "GBK"])
@pytest.mark.parametrize("case,params,expected", ROUND_TRIPS, ids=[c[0] for c in ROUND_TRIPS])
def test_written_commands_read_back(tmp_path, names, case, params, expected, encoding):
    path = str(tmp_path / "NWCfg_py.txt")
    with xq_scriptutil.create(path, 3, encoding=encoding) as w:
        w.comment("made by the round-trip test")
        w.write("py-write-a", 0x7F100001, params)
        w.write("py-write-b", params={"last": 1})
    with xq_scriptutil.open(path) as script:
        assert script.header.encoding == encoding
        got = [c.to_dict() for c in script]
        assert script.errors == []
    assert [g["name"] for g in got] == ["py-write-a", "py-write-b"]
    assert got[0]["parameters"] == expected
    assert got[0]["code"] == 0x7F100001


def test_enumerated_codes_are_written_as_texts(tmp_path):
    path = str(tmp_path / "NEData_65537_enum.txt")
    with xq_scriptutil.create(path, 1) as w:
        w.write("cfg-board", params={"neid": 65537, "bdtype": 3, "admstate": 1})
    text = open(path, encoding="utf-8").read()
    assert ":cfg-board:{neid=65537, bdtype=line, admstate=lock};" in text.lower()
    with xq_scriptutil.open(path) as script:
        cmd = next(script)
    assert cmd.get_int("bdtype") == 3 and cmd.get_str("bdtype") == "line"


def test_header_names_the_chosen_encoding_and_version(tmp_path):
    path = str(tmp_path / "NEData_65537_v.txt")
    with xq_scriptutil.create(path, 1, encoding="GBK", version="3.8.0.0") as w:
        w.write("cfg-nepara", params={"neid": 65537, "name": "\u5317\u4eac"})
    raw = open(path, "rb").read()
    assert b"//{{script_version=3.8.0.0}}\n" in raw
    assert b'// encoding="GBK"\n' in raw
    assert "\u5317\u4eac".encode("gbk") in raw
    assert b"// NE Configuration Data Script\n" in raw


def test_sealed_script_carries_the_digest_of_its_bytes(tmp_path):
    path = str(tmp_path / "NEData_65537_sealed.txt")
    with xq_scriptutil.create(path, 1) as w:
        w.write("cfg-nepara", params={"neid": 65537})
        w.seal()
        assert w.sealed
        with pytest.raises(ValueError, match="sealed"):
            w.write("cfg-nepara", params={"neid": 1})
    raw = open(path, "rb").read()
    # The check code is the SHA-256 of every byte before its line feed and "// FileCheckCode = ".
    body, code = raw[:-84], raw[-64:]
    assert raw[-84:-64] == b"\n// FileCheckCode = "
    assert code.decode() == hashlib.sha256(body).hexdigest()


def test_only_type_1_is_sealed(tmp_path):
    path = str(tmp_path / "NWCfg_x.txt")
    with pytest.raises(ValueError, match="type 1"):
        with xq_scriptutil.create(path, 3) as w:
            w.write("cfg-subnet", params={"id": 1})
            w.seal()
    assert os.listdir(tmp_path) == []


def test_exception_in_the_block_leaves_no_file(tmp_path):
    target = tmp_path / "NEData_65537_half.txt"
    target.write_text("old content\n")
    with pytest.raises(RuntimeError):
        with xq_scriptutil.create(str(target), 1) as w:
            w.write("cfg-nepara", params={"neid": 65537})
            raise RuntimeError("stop")
    assert target.read_text() == "old content\n"
    assert sorted(os.listdir(tmp_path)) == ["NEData_65537_half.txt"]


def test_refused_value_discards_the_file(tmp_path):
    path = tmp_path / "NEData_65537_bad.txt"
    with pytest.raises(TypeError, match="'when'"):
        with xq_scriptutil.create(str(path), 1) as w:
            w.write("cfg-nepara", params={"neid": 1, "when": object()})
    assert os.listdir(tmp_path) == []


def test_file_appears_only_when_closed(tmp_path):
    path = tmp_path / "NEData_65537_late.txt"
    w = xq_scriptutil.create(str(path), 1)
    w.write("cfg-nepara", params={"neid": 65537})
    assert not path.exists()
    w.close()
    assert path.exists()
    with pytest.raises(ValueError, match="closed"):
        w.write("cfg-nepara", params={"neid": 65537})


BAD_WRITES = [
    # name, code, params, exception, text in the message
    ("py-never-known", None, {"a": 1}, KeyError, "py-never-known"),
    ("cfg-board", 0x10001, {"a": 1}, ValueError, "cfg-nepara"),  # code belongs to another name
    ("py-write-big", 2**32 + 5, {"a": 1}, ValueError, "32 bits"),
    ("cfg-board", None, {}, ValueError, "no parameters"),
    ("cfg-board", None, {"": 1}, ValueError, "name"),
    ("cfg-board", None, {"slot": []}, ValueError, "'slot'"),
    ("cfg-board", None, {"slot": 2**70}, ValueError, "'slot'"),
    ("cfg-board", None, {"slot": None}, TypeError, "'slot'"),
    ("cfg-board", None, {"slot": "x" * 70000}, ValueError, "'slot'"),
]


@pytest.mark.parametrize("name,code,params,error,text", BAD_WRITES, ids=[str(i) for i in range(len(BAD_WRITES))])
def test_refused_writes(tmp_path, name, code, params, error, text):
    path = str(tmp_path / "NEData_65537_r.txt")
    with pytest.raises(error) as raised:
        with xq_scriptutil.create(path, 1) as w:
            w.write(name, code, params)
    assert text in str(raised.value)
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("kwargs,text", [({"encoding": "UTF-16"}, "encoding"), ({"version": "3.8"}, "version"),
                                         ({"version": "1.2.3.256"}, "version")])
def test_bad_options(tmp_path, kwargs, text):
    with pytest.raises(ValueError, match=text):
        xq_scriptutil.create(str(tmp_path / "x.txt"), 1, **kwargs)
    assert os.listdir(tmp_path) == []


def test_missing_directory(tmp_path):
    with pytest.raises(FileNotFoundError):
        xq_scriptutil.create(str(tmp_path / "no" / "x.txt"), 1)


def test_comment_lines_cannot_end_the_comment(tmp_path):
    path = str(tmp_path / "NWCfg_c.txt")
    with xq_scriptutil.create(path, 3) as w:
        w.comment("first\n:cfg-subnet:{id=9};\r\nthird")
        w.write("cfg-subnet", params={"id": 1})
    with xq_scriptutil.open(path) as script:
        assert [c.get_int("id") for c in script] == [1]
    assert "// first\n// :cfg-subnet:{id=9};\n// third\n" in open(path, encoding="utf-8").read()


def nested(depth):
    top = group = {}
    for _ in range(depth):
        group["g"] = {}
        group = group["g"]
    group["v"] = 1
    return top


def self_containing_dict():
    d = {"v": 1}
    d["g"] = d
    return d


def self_containing_list():
    groups = [{"v": 1}]
    groups[0]["g"] = groups
    return groups


# Deeper than the parser reads, or a mapping that contains itself: refused before any byte.
TOO_DEEP = [
    ("100000 deep", nested(100000)),
    ("a dict that contains itself", self_containing_dict()),
    ("a list of groups that contains itself", {"route": self_containing_list()}),
]


@pytest.mark.parametrize("case,params", TOO_DEEP, ids=[c[0] for c in TOO_DEEP])
def test_groups_nested_too_deep_are_refused_before_any_byte(tmp_path, case, params):
    path = tmp_path / "NEData_65537_deep.txt"
    with xq_scriptutil.create(str(path), 1) as w:
        with pytest.raises(ValueError, match="nested deeper than 1000"):
            w.write("cfg-nepara", params=params)
        w.write("cfg-nepara", params={"neid": 1})
    assert path.read_text(encoding="utf-8").count(":cfg-nepara:") == 1


def test_groups_as_deep_as_the_parser_reads_are_written(tmp_path):
    path = str(tmp_path / "NEData_65537_deep.txt")
    with xq_scriptutil.create(path, 1) as w:
        w.write("cfg-nepara", params=nested(1000))
    with xq_scriptutil.open(path) as script:
        assert len(list(script)) == 1
        assert script.errors == []


class CallingMapping:
    """A mapping whose items() calls back into the writer."""

    def __init__(self, call):
        self.call = call

    def items(self):
        self.call()
        return [("neid", 1)]


def calling_pairs(call):
    yield ("neid", 1)
    call()
    yield ("slot", 2)


class CallingName(str):
    def __new__(cls, call):
        obj = super().__new__(cls, "neid")
        obj.call = call
        return obj

    def __str__(self):
        self.call()
        return "neid"


# A callback of write()'s own parameters that calls the same writer.
CALLBACKS = [
    ("close from a mapping's items()", lambda w: CallingMapping(w.close)),
    ("discard from a generator of pairs", lambda w: calling_pairs(w.discard)),
    ("write from a name's __str__", lambda w: {CallingName(lambda: w.write("cfg-nepara", params={"a": 1})): 1}),
    ("seal from a generator of pairs", lambda w: calling_pairs(w.seal)),
]


@pytest.mark.parametrize("case,make", CALLBACKS, ids=[c[0] for c in CALLBACKS])
def test_the_writer_used_from_its_own_callbacks_drops_the_file(tmp_path, case, make):
    path = tmp_path / "NEData_65537_cb.txt"
    w = xq_scriptutil.create(str(path), 1)
    w.write("cfg-nepara", params={"neid": 1})
    with pytest.raises(ValueError, match="during write"):
        w.write("cfg-board", params=make(w))
    assert os.listdir(tmp_path) == []
    with pytest.raises(ValueError, match="closed"):
        w.write("cfg-nepara", params={"neid": 1})
    w.close()
    assert os.listdir(tmp_path) == []


def test_a_callback_that_swallows_the_refusal_still_drops_the_file(tmp_path):
    path = tmp_path / "NEData_65537_cb.txt"

    def close_quietly():
        try:
            w.close()
        except ValueError as e:
            assert "during write" in str(e)

    with pytest.raises(ValueError, match="closed during write"):
        with xq_scriptutil.create(str(path), 1) as w:
            w.write("cfg-board", params=calling_pairs(close_quietly))
    assert os.listdir(tmp_path) == []


MARKER_REASON = 'a text holds the board-info marker "/*NeBoardInf", which this file\'s escaping'


@pytest.mark.parametrize("step", [lambda w: w.write("cfg-board", params={"name": "a /*NeBoardInfo b"}),
                                  lambda w: w.comment("a /*NeBoardInfo b")], ids=["write", "comment"])
def test_refusals_say_the_library_reason_without_tracing(tmp_path, step):
    with pytest.raises(ValueError) as raised:
        with xq_scriptutil.create(str(tmp_path / "NEData_65537_m.txt"), 1) as w:
            step(w)
    assert MARKER_REASON in str(raised.value)
    assert str(raised.value).endswith("; nothing was written under this name")
    assert os.listdir(tmp_path) == []


# A file the file system stops taking (RLIMIT_FSIZE, in a child of its own): each failure says
# the library's own words for it.
FULL_FILE = """
import os, resource, signal, sys, xq_scriptutil
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
path, limit, count, seal = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "seal"
resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))
try:
    with xq_scriptutil.create(path, 1) as w:
        for i in range(count):
            w.write("cfg-nepara", params={"neid": i, "name": "x" * 100})
        if seal:
            w.seal()
except ValueError as e:
    message = str(e)
resource.setrlimit(resource.RLIMIT_FSIZE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
print(message)
"""

FULL_FILES = [
    ("header", 100, 0, "close", "the header could not be written (Close Script File fails!"),
    ("seal", 5000, 100, "seal", "sealing failed (Script file not sealed"),
    ("close", 5000, 100, "close", "the file could not be finished (Close Script File fails!"),
]


@pytest.mark.parametrize("case,limit,count,end,reason", FULL_FILES, ids=[c[0] for c in FULL_FILES])
def test_a_file_the_disk_stops_taking_says_why(tmp_path, case, limit, count, end, reason):
    path = tmp_path / "NEData_65537_full.txt"
    run = subprocess.run([sys.executable, "-c", FULL_FILE, str(path), str(limit), str(count), end],
                         capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    assert reason in run.stdout and "lasterr:27" in run.stdout, run.stdout
    assert os.listdir(tmp_path) == []
