"""One command text, command names, enumerations, script file names, passwords."""
import pytest

import xq_scriptutil

PARSE_ERRORS = [
    # text, offset, line, column, reason (the parser's own messages)
    (':cfg-board:{neid=65539 slot=1};', 23, 1, 24, 'unexpected "slot", expected "&", "&&", "," or "}"'),
    (':cfg-board:{neid=65539, slot=2,};', 31, 1, 32, 'unexpected "}", expected parameter name'),
    (':cfg-port:{neid=65539, slot=2, port=1}', 38, 1, 39, 'unexpected end of text, expected ";"'),
]


@pytest.mark.parametrize("text,offset,line,column,reason", PARSE_ERRORS)
def test_analyse_refusals_say_where_and_why(text, offset, line, column, reason):
    with pytest.raises(xq_scriptutil.ParseError) as raised:
        xq_scriptutil.analyse(text)
    e = raised.value
    assert (e.offset, e.line, e.column, e.reason) == (offset, line, column, reason)
    assert str(e) == f"{line}:{column}: {reason}"
    assert isinstance(e, ValueError)


@pytest.mark.parametrize("text", [":cfg-board:{neid=1};", b":cfg-board:{neid=1};"])
def test_analyse_takes_str_and_bytes(text):
    cmd = xq_scriptutil.analyse(text)
    assert (cmd.name, cmd.code, cmd.line) == ("cfg-board", 0x10002, 0)
    assert cmd.to_dict()["parameters"] == [{"name": "neid", "values": [1]}]


@pytest.mark.parametrize("version,restored", [("2.1.3.2", 'a\\b'), ("3.8.0.0", "ab")])
def test_analyse_restores_texts_by_the_version(version, restored):
    # The old scheme keeps a backslash before an ordinary letter; the current one drops it.
    cmd = xq_scriptutil.analyse(':cfg-board:{name="a\\b"};', version=version)
    assert cmd.get_str("name") == restored


def test_analyse_keeps_unregistered_names():
    cmd = xq_scriptutil.analyse(":py-not-registered:{a=1};")
    assert (cmd.name, cmd.code) == ("py-not-registered", 0)


def test_command_registry(commands):
    commands({"py-svc-a": 0x7F200001})
    assert xq_scriptutil.command_code("py-svc-a") == 0x7F200001
    assert xq_scriptutil.command_name(0x7F200001) == "py-svc-a"
    assert xq_scriptutil.command_code("py-svc-none") is None
    assert xq_scriptutil.command_name(0x7F2000FF) is None
    with pytest.raises(ValueError):
        xq_scriptutil.register_commands({"": 5})
    with pytest.raises((ValueError, TypeError)):
        xq_scriptutil.register_commands({"py-svc-big": 2**32})


def test_catalogue_of_the_root_is_registered():
    names = xq_scriptutil.load_catalogue()
    assert {"cfg-nepara", "cfg-board", "cfg-port", "cfg-subnet"} <= set(names)
    assert xq_scriptutil.command_code("cfg-subnet") == 0x20001


ENUMS = [
    # command, parameter, text, code (conf/.../script_enum.xml)
    ("cfg-board", "bdtype", "line", 3),
    (0x10002, "admstate", "shutdown", 2),
    ("cfg-nepara", "state", "maintenance", 2),
    ("cfg-port", "laser", "on", 1),
]


@pytest.mark.parametrize("command,param,text,code", ENUMS)
def test_enumerations_both_ways(command, param, text, code):
    assert xq_scriptutil.enum_code(command, param, text) == code
    assert xq_scriptutil.enum_text(command, param, code) == text


@pytest.mark.parametrize("call,args", [
    (xq_scriptutil.enum_code, ("cfg-board", "bdtype", "LINE")),
    (xq_scriptutil.enum_code, ("cfg-board", "nosuch", "line")),
    (xq_scriptutil.enum_text, ("cfg-board", "bdtype", 99)),
    (xq_scriptutil.enum_code, ("py-no-command", "bdtype", "line")),
])
def test_enumerations_that_do_not_exist(call, args):
    with pytest.raises(KeyError):
        call(*args)


NAMES = [
    # script type, keywords, file name; the shipped settings name the encoding UTF-8 ("encoding = 1"),
    # which the name part carries as "_(UTF-8)"
    (1, {"ne_id": 0x90001, "ne_name": "ne1"}, "NEData_589825_ne1_(UTF-8).txt"),
    (2, {"ne_id": 65537, "ne_name": "east"}, "NEPort_65537_east_(UTF-8).txt"),
    (3, {"nm_name": "nms-east"}, "NWCfg_nms-east_(UTF-8).txt"),
    (7, {"ne_id": 65537}, "Err_65537.txt"),
]


@pytest.mark.parametrize("script_type,kwargs,name", NAMES)
def test_script_file_names_are_made(script_type, kwargs, name):
    assert xq_scriptutil.make_name(script_type, **kwargs) == name


PARSED = [
    # file name, type, NE ID, NE name part, NM name part
    ("NEData_589825_ne1_(UTF-8).txt", 1, 0x90001, "ne1_(UTF-8)", ""),
    ("NEPort_65537_east.txt", 2, 65537, "east", ""),
    ("NWCfg_nms-east.txt", 3, 0, "", "nms-east"),
    ("NetCfg_abc.txt", 3, 0, "", "abc"),
    ("NEData_0x90001_ne1.txt", 1, 0x90001, "ne1", ""),
]


@pytest.mark.parametrize("name,script_type,ne_id,ne_name,nm_name", PARSED)
def test_script_file_names_are_taken_apart(name, script_type, ne_id, ne_name, nm_name):
    assert xq_scriptutil.parse_name(name) == {"type": script_type, "ne_id": ne_id, "ne_name": ne_name,
                                               "nm_name": nm_name}


def test_script_types_without_a_name():
    with pytest.raises(ValueError, match="40"):
        xq_scriptutil.make_name(40, nm_name="x")


@pytest.mark.parametrize("secret", ["s3cret", b"s3cret", "a much longer password of many blocks", "\u5bc6\u7801"])
def test_passwords_round_trip(secret):
    protected = xq_scriptutil.encrypt(secret)
    plain = secret if isinstance(secret, bytes) else secret.encode("utf-8")
    assert protected.encode("utf-8", "surrogateescape") != plain
    assert xq_scriptutil.decrypt(protected) == plain
    assert xq_scriptutil.decrypt(protected.encode("utf-8", "surrogateescape")) == plain


def test_passwords_take_only_texts():
    with pytest.raises(TypeError):
        xq_scriptutil.encrypt(12345)


def test_every_function_has_a_docstring():
    undocumented = [name for name in dir(xq_scriptutil) if not name.startswith("_")
                    and callable(getattr(xq_scriptutil, name)) and not getattr(xq_scriptutil, name).__doc__]
    assert undocumented == []
    for cls in (xq_scriptutil.Command, xq_scriptutil.ScriptReader, xq_scriptutil.ScriptWriter):
        for name, member in vars(cls).items():
            if not name.startswith("_") and callable(member):
                assert member.__doc__, f"{cls.__name__}.{name}"


def test_stubs_name_what_the_module_has():
    import ast
    import pathlib
    stub = pathlib.Path(xq_scriptutil.__file__).with_name("__init__.pyi")
    tree = ast.parse(stub.read_text())
    declared = {n.name for n in tree.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    public = {name for name in dir(xq_scriptutil) if not name.startswith("_")}
    assert public - declared == set()
    helpers = {"ScriptName"}  # types of the stubs only
    assert declared - public == helpers
    for cls in tree.body:
        if isinstance(cls, ast.ClassDef) and cls.name in public and cls.name not in ("Parameter", "ParseError"):
            members = {n.name for n in cls.body if isinstance(n, ast.FunctionDef)} | \
                      {n.target.id for n in cls.body if isinstance(n, ast.AnnAssign)}
            real = {m for m in dir(getattr(xq_scriptutil, cls.name)) if not m.startswith("_")}
            assert real == {m for m in members if not m.startswith("_")}, cls.name
