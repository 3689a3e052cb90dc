"""What a Python caller meets first: path arguments of every form, signatures that name their
types, numbers read as their texts say."""
import os
import pathlib
import re

import pytest

import xq_scriptutil
from conftest import example

DAMAGED = "NEData_65539_ne-damaged-03.txt"
PATH_FORMS = [str, os.fsencode, pathlib.Path]


@pytest.mark.parametrize("form", PATH_FORMS, ids=["str", "bytes", "PathLike"])
def test_paths_of_every_form(tmp_path, form):
    with xq_scriptutil.open(form(example(DAMAGED))) as script:
        assert script.path == example(DAMAGED)
        assert len(list(script)) == 1
    target = tmp_path / "NEData_65537_p.txt"
    with xq_scriptutil.create(form(str(target)), 1) as w:
        assert w.path == str(target)
        w.write("cfg-nepara", params={"neid": 65537})
        w.seal()
    assert xq_scriptutil.verify(form(str(target))) == "matches"
    root = xq_scriptutil.root()
    xq_scriptutil.set_root(form(root))
    assert xq_scriptutil.root() == root


def test_paths_that_are_no_paths():
    with pytest.raises(TypeError):
        xq_scriptutil.open(7)
    with pytest.raises(ValueError, match="null"):
        xq_scriptutil.open("a\0b")
    with pytest.raises(FileNotFoundError) as raised:
        xq_scriptutil.open(pathlib.Path("/no/such/dir/x.txt"))
    assert raised.value.filename == "/no/such/dir/x.txt"


def signatures():
    """Every function's and method's signature line, as help() shows it."""
    found = []
    members = [getattr(xq_scriptutil, n) for n in xq_scriptutil.__all__]
    for obj in members:
        if isinstance(obj, type):
            members += [m for name, m in vars(obj).items() if callable(m) and not name.startswith("__new")]
    for obj in members:
        doc = getattr(obj, "__doc__", None) or ""
        found += [line for line in doc.splitlines() if re.match(r"^\w+\(.*\) -> ", line)]
    return found


def test_signatures_name_every_parameter_and_return_type():
    found = signatures()
    assert len(found) > 30
    vague = [s for s in found if re.search(r"\b(handle|object|arg\d|\*args|kwargs)\b", s) or "PyCapsule" in s
             or "_xq_scriptutil" in s]
    assert vague == []
    assert "open(path: str | bytes | os.PathLike[str] | os.PathLike[bytes], *," in "\n".join(found)
    assert "analyse(text: str | bytes, *, version: Optional[str] = None) -> xq_scriptutil.Command" in found


def test_the_package_holds_its_stubs_and_marker():
    package = pathlib.Path(xq_scriptutil.__file__).parent
    assert package.name == "xq_scriptutil"
    assert (package / "py.typed").is_file() and (package / "__init__.pyi").is_file()
    assert xq_scriptutil.Command.__module__ == "xq_scriptutil"


NUMBERS = [
    # text, exact, the library's single-precision float
    ("0.1", 0.1, 0.10000000149011612),
    ("-2.5", -2.5, -2.5),
    ("12345678.9", 12345678.9, 12345679.0),
    ('"0.3"', 0.3, 0.30000001192092896),
    ("7", 7.0, 7.0),
]


@pytest.mark.parametrize("text,exact,single", NUMBERS, ids=[n[0] for n in NUMBERS])
def test_numbers_read_as_their_text_says(text, exact, single):
    cmd = xq_scriptutil.analyse(f":py-num:{{f={text}}};")
    assert cmd.get_float("f") == exact
    assert cmd.get_float("f", exact=False) == single
    if not text.startswith('"'):
        assert cmd.to_dict()["parameters"][0]["values"] == [exact if "." in text else int(text)]


def test_numbers_that_are_none():
    cmd = xq_scriptutil.analyse(':py-num:{t="x", l=1&2};')
    for name in ("t", "l"):
        with pytest.raises(TypeError, match=f"'{name}'"):
            cmd.get_float(name)
    with pytest.raises(KeyError):
        cmd.get_float("absent")


def test_properties_name_their_type():
    untyped = [f"{cls.__name__}.{name}"
               for cls in (xq_scriptutil.Command, xq_scriptutil.ScriptReader, xq_scriptutil.ScriptWriter,
                           xq_scriptutil.Header, xq_scriptutil.RefusedCommand)
               for name, member in vars(cls).items()
               if isinstance(member, property) and not re.match(r"^[\w\[\], ]+: \S", member.__doc__ or "")]
    assert untyped == []
