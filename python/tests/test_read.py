"""Reading scripts: the commands match the tool's dump, header facts, typed accessors, refused
commands with their places."""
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


HEADERS = [
    # file, encoding, version the reader uses
    ("NEData_65537_ne-shanghai-01.txt", "UTF-8", "2.1.3.2"),
    ("NEData_65538_ne-beijing-02.txt", "GBK", "2.1.3.2"),
    ("NEPort_65537_ne-shanghai-01.txt", "UTF-8", "2.1.3.2"),
    ("NWCfg_nms-east.txt", "UTF-8", "2.1.3.2"),
]


@pytest.mark.parametrize("name,encoding,version", HEADERS)
def test_header_facts(name, encoding, version):
    with xq_scriptutil.open(example(name)) as script:
        assert script.header.encoding == encoding
        assert script.header.version == version
        assert script.header.version_number == int.from_bytes(bytes(map(int, version.split("."))), "big")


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


# The damaged example's refused commands: the reader records the line of each command's end.
DAMAGED = [10, 12, 15]


@pytest.mark.parametrize("mode", ["stream", "memory"])
def test_refused_commands_are_records_not_exceptions(mode):
    with xq_scriptutil.open(example("NEData_65539_ne-damaged-03.txt"), mode=mode) as script:
        names = [cmd.name for cmd in script]
        errors = script.errors
    assert names == ["cfg-nepara"]
    assert [e.line for e in errors] == DAMAGED
    assert all(e.error_code == 0x41017307 for e in errors)
    assert all(e.reason for e in errors)


def test_errors_stay_after_close():
    script = xq_scriptutil.open(example("NEData_65539_ne-damaged-03.txt"))
    list(script)
    script.close()
    assert [e.line for e in script.errors] == DAMAGED
    with pytest.raises(ValueError):
        next(script)


@pytest.mark.parametrize("path,error", [
    ("/no/such/dir/NEData_1_x.txt", FileNotFoundError),
    (str(EXAMPLES), IsADirectoryError),
])
def test_files_that_cannot_be_opened(path, error):
    with pytest.raises(error):
        xq_scriptutil.open(path)


def test_bad_mode():
    with pytest.raises(ValueError, match="mode"):
        xq_scriptutil.open(example("NWCfg_nms-east.txt"), mode="fast")


def test_unregistered_commands_are_skipped(tmp_path):
    path = tmp_path / "NEData_9_unknown.txt"
    path.write_text(':cfg-board:{neid=1};\n:py-never-registered:{a=1};\n:cfg-port:{neid=1};\n')
    with xq_scriptutil.open(str(path)) as script:
        assert [c.name for c in script] == ["cfg-board", "cfg-port"]
