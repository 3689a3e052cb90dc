"""Reading scripts: the commands match the tool's dump, header facts, typed accessors, refused
commands with their places."""
import copy as copy_module
import errno
import gc
import json
import pickle
import subprocess
import sys

import pytest

import xq_scriptutil
from conftest import EXAMPLES, example, tool_dump

EXAMPLE_FILES = sorted(p.name for p in EXAMPLES.glob("*.txt"))


@pytest.mark.parametrize("name", EXAMPLE_FILES)
@pytest.mark.parametrize("mode", ["stream", "memory"])
def test_every_example_reads_as_the_tool_dumps_it(name, mode):
    expected = tool_dump(example(name))
    assert expected, "the tool dumped no command"
    with xq_scriptutil.open(example(name), mode=mode) as script:
        got = [cmd.to_dict() for cmd in script]
    assert got == expected


@pytest.mark.parametrize("name", EXAMPLE_FILES)
def test_parameters_match_the_dicts(name):
    def as_dicts(params):
        out = []
        for p in params:
            d = {"name": p.name}
            if p.values:
                d["values"] = list(p.values)
            if p.groups:
                d["groups"] = [as_dicts(g) for g in p.groups]
            out.append(d)
        return out

    with xq_scriptutil.open(example(name)) as script:
        for cmd in script:
            assert as_dicts(cmd.parameters) == cmd.to_dict()["parameters"]


def test_parameters_are_named_tuples():
    first, text, group = xq_scriptutil.analyse(':cfg-board:{neid=7, name="a", route={slot=1}};').parameters
    assert type(first) is xq_scriptutil.Parameter and isinstance(first, tuple)
    assert xq_scriptutil.Parameter._fields == ("name", "values", "groups")
    assert (first.name, first.values, first.groups) == ("neid", [7], [])
    assert first == ("neid", [7], []) and first == xq_scriptutil.Parameter("neid", [7], [])
    assert first._asdict() == {"name": "neid", "values": [7], "groups": []}
    assert first._replace(values=[8]) == ("neid", [8], [])
    assert repr(text) == "Parameter(name='name', values=['a'], groups=[])"
    assert group.groups == [[("slot", [1], [])]]
    for copy in (pickle.loads(pickle.dumps(group)), copy_module.deepcopy(group)):
        assert copy == group and type(copy.groups[0][0]) is xq_scriptutil.Parameter
    with pytest.raises(AttributeError):
        first.name = "other"
    made = xq_scriptutil.Parameter(name="x", values=[1.5], groups=[])
    assert (made.name, made.values, made.groups) == ("x", [1.5], [])
    assert xq_scriptutil.Parameter.values.__doc__


def test_parameter_names_past_the_kept_ones_read_as_the_tool_dumps_them(tmp_path):
    # More distinct names than a reader keeps made, each in two commands, a name restored from
    # its escape and names longer than the kept ones.
    long = "x" * 70
    path = tmp_path / "NEData_9_names.txt"
    path.write_text("".join(f':cfg-board:{{p{i}=1, p{i + 1}=2, "a\\b"=3, {long}{i % 3}=4}};\n'
                            for i in range(0, 5000, 2)) * 2)
    with xq_scriptutil.open(path) as script:
        got = [[p.name for p in cmd.parameters] for cmd in script]
    assert got == [[p["name"] for p in cmd["parameters"]] for cmd in tool_dump(str(path))]
    assert got[:2] == [["p0", "p1", "a\\b", long + "0"], ["p2", "p3", "a\\b", long + "2"]] and len(got) == 5000


def test_commands_outlive_their_reader():
    # What a reader keeps for its commands (their records, their names) lives as long as they do.
    path = example("NEData_65537_ne-shanghai-01.txt")
    with xq_scriptutil.open(path) as script:
        commands = list(script)
    del script
    gc.collect()
    assert [cmd.to_dict() for cmd in commands] == tool_dump(path)
    assert [[p.name for p in cmd.parameters] for cmd in commands] == \
        [[p["name"] for p in cmd["parameters"]] for cmd in tool_dump(path)]


HEADERS = [
    # file, encoding, version the reader uses, header's version text, title, check code
    ("NEData_65537_ne-shanghai-01.txt", "UTF-8", "2.1.3.2", "3.8.0.0", "NE Configuration Data Script", "matches"),
    ("NEData_65538_ne-beijing-02.txt", "GBK", "2.1.3.2", "2.1.3.2", "NE Configuration Data Script", "none"),
    ("NEPort_65537_ne-shanghai-01.txt", "UTF-8", "2.1.3.2", "2.1.3.2", "NE Port Name Script", "none"),
    ("NWCfg_nms-east.txt", "UTF-8", "2.1.3.2", "2.1.3.2", "Network Config Script", "none"),
]


@pytest.mark.parametrize("name,encoding,version,declared,title,check_code", HEADERS)
def test_header_facts(name, encoding, version, declared, title, check_code):
    with xq_scriptutil.open(example(name)) as script:
        h = script.header
    assert (h.encoding, h.version, h.declared_version, h.title, h.check_code) == \
        (encoding, version, declared, title, check_code)
    assert h.version_number == int.from_bytes(bytes(map(int, version.split("."))), "big")
    assert (h.slot_flag, h.ems_version) == ("1.1", "V200R001C01B010")
    assert xq_scriptutil.verify(example(name)) == check_code


def test_header_facts_of_a_file_without_header(tmp_path):
    path = tmp_path / "NEData_9_bare.txt"
    path.write_text(":cfg-board:{neid=1};\n")
    with xq_scriptutil.open(str(path)) as script:
        h = script.header
    assert (h.slot_flag, h.declared_version, h.ems_version, h.title, h.check_code) == (None,) * 4 + ("none",)


@pytest.mark.parametrize("tail,state", [
    (b"\n// FileCheckCode = " + b"0" * 64, "mismatch"),
    (b"\n// FileCheckCode = " + b"0" * 63, "malformed"),
    (b"\n// FileCheckCode = " + b"G" * 64, "malformed"),
    (b"", "none"),
])
def test_check_code_states(tmp_path, tail, state):
    path = tmp_path / "NEData_9_c.txt"
    path.write_bytes(b":cfg-board:{neid=1};\n" + tail)
    assert xq_scriptutil.verify(str(path)) == state
    with xq_scriptutil.open(str(path)) as script:
        assert script.header.check_code == state


@pytest.mark.parametrize("path,error", [("/no/such/file.txt", FileNotFoundError), (str(EXAMPLES), IsADirectoryError)])
def test_verify_of_what_cannot_be_read(path, error):
    with pytest.raises(error):
        xq_scriptutil.verify(path)


# The header lines and check code as the library reads them.
LINES = [
    # file, slot flag, declared version, management-system version, title, check code
    ("NEData_65537_ne-shanghai-01.txt", "1.1", "3.8.0.0", "V200R001C01B010", "NE Configuration Data Script", "matches"),
    ("NEData_65538_ne-beijing-02.txt", "1.1", "2.1.3.2", "V200R001C01B010", "NE Configuration Data Script", "none"),
]


@pytest.mark.parametrize("name,slot,declared,ems,title,code", LINES)
def test_header_lines_and_check_code(name, slot, declared, ems, title, code):
    with xq_scriptutil.open(example(name)) as script:
        assert script.header.slot_flag == slot
        assert script.header.declared_version == declared
        assert script.header.ems_version == ems
        assert script.header.title == title
        assert script.header.check_code == code


def test_texts_are_restored_and_decoded():
    with xq_scriptutil.open(example("NEData_65538_ne-beijing-02.txt")) as script:
        first = next(script)
    # iconv -f GBK -t UTF-8 of the file's text
    assert first.get_str("name") == "\u5317\u4eac\u4e8c\u53f7\u7ad9"
    assert first.get_str("name") == first.parameters[1].values[0]


ACCESSORS = [
    # text, accessor, arguments, expected value or exception
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=line};', "get_int", ("neid",), 65537),
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=line};', "get_uint", ("neid",), 65537),
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=line};', "get_int_list", ("slot",), [1, 2, 3, 4]),
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=line};', "get_int_list", ("slot", 4), [1, 2, 3, 4]),
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=line};', "get_uint_list", ("slot",), [1, 2, 3, 4]),
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=line};', "get_int", ("bdtype",), 3),  # enumerated text
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=line};', "get_str", ("bdtype",), "line"),
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=line};', "get_list", ("slot",), ["1", "2", "3", "4"]),
    (':cfg-board:{neid=4294967295, x=1.5, name="a \\"b\\""};', "get_uint", ("neid",), 4294967295),
    (':cfg-board:{neid=4294967295, x=1.5, name="a \\"b\\""};', "get_float", ("x",), 1.5),
    (':cfg-board:{neid=4294967295, x=1.5, name="a \\"b\\""};', "get_str", ("name",), 'a "b"'),
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=line};', "get_int", ("port",), KeyError),
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=line};', "get_str", ("port",), KeyError),
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=ctrl2};', "get_int", ("bdtype",), TypeError),
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=line};', "get_int_list", ("slot", 3), TypeError),
    (':cfg-board:{neid=65537, slot=1&&4, bdtype=line};', "get_list", ("slot", 2), TypeError),
]


@pytest.mark.parametrize("text,accessor,args,expected", ACCESSORS,
                         ids=[f"{a}{args}-{i}" for i, (_, a, args, _e) in enumerate(ACCESSORS)])
def test_typed_accessors(text, accessor, args, expected):
    cmd = xq_scriptutil.analyse(text)
    read = getattr(cmd, accessor)
    if isinstance(expected, type) and issubclass(expected, Exception):
        with pytest.raises(expected) as raised:
            read(*args)
        assert args[0] in str(raised.value)
    else:
        assert read(*args) == expected


@pytest.mark.parametrize("call", [
    lambda cmd: cmd.get_int("neid"),
    lambda cmd: cmd.get_int(name="neid"),
    lambda cmd: cmd.get_int(b"neid"),
    lambda cmd: cmd.get_int(bytearray(b"neid")),
], ids=["str", "keyword", "bytes", "bytearray"])
def test_accessors_take_the_name_as_str_or_bytes(call):
    assert call(xq_scriptutil.analyse(":cfg-board:{neid=65537};")) == 65537


def test_accessors_refuse_a_name_without_utf8_or_with_a_nul():
    cmd = xq_scriptutil.analyse(":cfg-board:{neid=65537};")
    with pytest.raises(TypeError):
        cmd.get_int("\udcff")
    assert not cmd.has("neid\x00")
    with pytest.raises(KeyError):
        cmd.get_int("neid\x00x")


@pytest.mark.parametrize("version,restored", [("2.1.3.2", ["a\\b", "c"]), ("3.8.0.0", ["ab", "c"])])
def test_text_lists_are_restored_by_the_version(version, restored):
    cmd = xq_scriptutil.analyse(':cfg-board:{name="a\\b"&c};', version=version)
    assert cmd.get_list("name") == restored


# The damaged example's refused commands: the place and reason of each fault (as xqscript check
# reports them) and the line of the command's end that the reader records.
DAMAGED = [
    (10, 24, 'unexpected "slot", expected "&", "&&", "," or "}"', 10),
    (12, 32, 'unexpected "}", expected parameter name', 12),
    (14, 39, 'unexpected end of text, expected ";"', 15),
]


def places(errors):
    return [(e.line, e.column, e.reason, e.end_line) for e in errors]


@pytest.mark.parametrize("mode", ["stream", "memory"])
def test_refused_commands_are_records_not_exceptions(mode):
    with xq_scriptutil.open(example("NEData_65539_ne-damaged-03.txt"), mode=mode) as script:
        names = [cmd.name for cmd in script]
        errors = script.errors
    assert names == ["cfg-nepara"]
    assert places(errors) == DAMAGED
    assert all(e.error_code == 0x41017307 for e in errors)


def test_standard_output_holds_only_what_the_script_prints(tmp_path):
    # Each command as JSON on its own line, piped on as a program would: every line parses.
    code = ("import json, sys, xq_scriptutil\n"
            "for cmd in xq_scriptutil.open(sys.argv[1]):\n"
            "    print(json.dumps(cmd.to_dict()))\n")
    run = subprocess.run([sys.executable, "-c", code, example("NEData_65539_ne-damaged-03.txt")],
                         capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    assert [json.loads(line)["name"] for line in run.stdout.splitlines()] == ["cfg-nepara"]
    assert run.stderr == ""


def test_errors_stay_after_close():
    script = xq_scriptutil.open(example("NEData_65539_ne-damaged-03.txt"))
    list(script)
    script.close()
    assert places(script.errors) == DAMAGED
    with pytest.raises(ValueError):
        next(script)


REFUSALS = [
    # file content, (line, column, reason, end line) of each refused command
    (':cfg-board:{neid=1};\n:cfg-board:{name="abc};\n:cfg-port:{neid=1};\n',
     [(2, 18, "quoted text never closes: it runs to the end of the file", 4)]),
    ('// a comment\n:cfg-board:{neid=1,\n   slot=2 bdtype=3};\n',
     [(3, 11, 'unexpected "bdtype", expected "&", "&&", "," or "}"', 3)]),
    (':cfg-board:{neid=1};\n:cfg-board:{name="\u5317\u4eac", x y};\n',
     [(2, 26, 'unexpected "y", expected "&" or "="', 2)]),  # a name list a&b=... or a value
]


@pytest.mark.parametrize("content,expected", REFUSALS, ids=["open quote", "wrapped", "non-ASCII"])
def test_places_of_refused_commands(tmp_path, content, expected):
    path = tmp_path / "NEData_9_p.txt"
    path.write_text('// encoding="UTF-8"\n' + content, encoding="utf-8")
    with xq_scriptutil.open(str(path)) as script:
        list(script)
        got = places(script.errors)
    assert got == [(line + 1, column, reason, end + 1) for line, column, reason, end in expected]


@pytest.mark.parametrize("path,error", [
    ("/no/such/dir/NEData_1_x.txt", FileNotFoundError),
    (str(EXAMPLES), IsADirectoryError),
])
def test_files_that_cannot_be_opened(path, error):
    with pytest.raises(error):
        xq_scriptutil.open(path)


@pytest.mark.parametrize("mode", ["stream", "memory"])
def test_a_failing_read_raises_oserror(mode):
    # The process's own memory at offset 0: a regular file by its status whose reads fail.
    with pytest.raises(OSError) as raised:
        list(xq_scriptutil.open("/proc/self/mem", mode=mode))
    assert raised.value.errno == errno.EIO
    assert raised.value.filename == "/proc/self/mem"


def test_bad_mode():
    with pytest.raises(ValueError, match="mode"):
        xq_scriptutil.open(example("NWCfg_nms-east.txt"), mode="fast")


def test_commands_of_unregistered_names_are_read_under_codes_of_their_own(tmp_path):
    path = tmp_path / "NEData_9_unknown.txt"
    path.write_text(':cfg-board:{neid=1};\n:py-never-registered:{a=1};\n:cfg-port:{neid=1};\n')
    with xq_scriptutil.open(str(path)) as script:
        got = [(c.name, c.code) for c in script]
    assert [name for name, _ in got] == ["cfg-board", "py-never-registered", "cfg-port"]
    assert got[1][1] >= 0xFFF00000
    assert xq_scriptutil.command_code("py-never-registered") == got[1][1]


def test_root_given_to_open_brings_its_catalogue(tmp_path):
    root = tmp_path / "root"
    catalogue = root / "cbb/trans/core/conf/xml/script/command_catalogue.txt"
    catalogue.parent.mkdir(parents=True)
    catalogue.write_text("# a root of the test's own\npy-rooted = 0x7F300001\n")
    script = tmp_path / "NEData_9_rooted.txt"
    script.write_text(":py-rooted:{a=1};\n")
    before = xq_scriptutil.root()
    try:
        with xq_scriptutil.open(str(script), root=str(root)) as reader:
            assert [(c.name, c.code) for c in reader] == [("py-rooted", 0x7F300001)]
        assert xq_scriptutil.root() == str(root) + "/"
    finally:
        xq_scriptutil.set_root(before)
    assert xq_scriptutil.root() == before


def test_refusals_by_the_memory_budget_say_why(tmp_path):
    root = tmp_path / "root"
    (root / "conf").mkdir(parents=True)
    (root / "conf" / "usercfg.ini").write_text("[TRANS]\nScriptMemoryBudgetMB = 1\n")
    script = tmp_path / "NEData_9_budget.txt"
    text = f':cfg-board:{{neid=1, name="{"x" * 1000}"}};\n'
    script.write_text(":cfg-board:{neid=};\n" + text * 3000)
    before = xq_scriptutil.root()
    try:
        with xq_scriptutil.open(script, root=root, mode="memory") as reader:
            kept = len(list(reader))
            errors = reader.errors
    finally:
        xq_scriptutil.set_root(before)
    assert 0 < kept < 3000 and len(errors) == 1 + 3000 - kept
    assert (errors[0].line, errors[0].column, errors[0].reason) == (1, 18, 'unexpected "}", expected value or "{"')
    assert {e.reason for e in errors[1:]} == {"records of the file beyond the memory budget of 1048576 bytes"}
    assert [e.line for e in errors[1:3]] == [kept + 2, kept + 3]


def test_places_are_found_as_far_as_the_reading_went(tmp_path):
    # Commands of their own lines and several on one line: each refusal's place is its own.
    path = tmp_path / "NEData_9_far.txt"
    path.write_text(":cfg-board:{a=};\n:cfg-board:{neid=1};\n:cfg-board:{b=};:cfg-board:{c=};\n"
                    + ":cfg-board:{neid=2};\n" * 100 + ":cfg-board:{d=};\n")
    with xq_scriptutil.open(path) as script:
        next(script)
        assert [(e.line, e.column) for e in script.errors][:3] == [(1, 15), (3, 15), (3, 31)]
        assert len(list(script)) == 100
        during = [(e.line, e.column) for e in script.errors]
    assert during == [(1, 15), (3, 15), (3, 31), (104, 15)]
    assert [(e.line, e.column) for e in script.errors] == during
