"""Type stubs of xq_scriptutil: reading and writing MML configuration scripts through libxq_scriptutil."""
import os
from types import TracebackType
from typing import Any, Dict, Iterable, Iterator, List, Mapping, NamedTuple, Optional, Sequence, Tuple, Type, TypedDict, Union

__version__: str

Value = Union[int, float, str]
# What write() takes for one parameter: a value, a list of values, an object group or a list of groups.
ParamValue = Union[Value, Sequence[Union[Value, "ParamDict"]], "ParamDict"]
ParamDict = Mapping[str, ParamValue]
Params = Union[ParamDict, Iterable[Tuple[str, ParamValue]]]
# What path arguments take: what os.fspath takes.
StrPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

class Parameter(NamedTuple):
    """One parameter of a command: name, values (int, float or str) and object groups."""
    name: str
    values: List[Value]
    groups: List[List["Parameter"]]

class ParseError(ValueError):
    """A command text the parser refused; where and why."""
    offset: int
    line: int
    column: int
    reason: str

class Command:
    """One command of a script with typed accessors that read as the library's GetPara does."""
    @property
    def name(self) -> str: ...
    @property
    def code(self) -> int: ...
    @property
    def line(self) -> int: ...
    @property
    def parameters(self) -> List[Parameter]: ...
    def to_dict(self) -> Dict[str, Any]:
        """The form of one line of 'xqscript dump --jsonl'."""
    def has(self, name: str) -> bool: ...
    def get_int(self, name: str) -> int:
        """KeyError when absent, TypeError when not readable as a whole number."""
    def get_uint(self, name: str) -> int: ...
    def get_float(self, name: str, *, exact: bool = True) -> float:
        """The double the value's text says; exact=False: the library's single-precision value."""
    def get_str(self, name: str) -> str: ...
    def get_list(self, name: str, count: int = 0) -> List[str]: ...
    def get_int_list(self, name: str, count: int = 0) -> List[int]: ...
    def get_uint_list(self, name: str, count: int = 0) -> List[int]: ...

class Header:
    """The header facts of a script as the reader found them."""
    encoding: str
    version: str
    version_number: int
    slot_flag: Optional[str]
    declared_version: Optional[str]
    ems_version: Optional[str]
    title: Optional[str]
    check_code: Optional[str]

class RefusedCommand:
    """A command the reader refused and skipped."""
    line: int
    column: Optional[int]
    end_line: int
    reason: str
    error_code: int

class ScriptReader(Iterator[Command]):
    """A script opened for reading: a context manager and an iterator of Command."""
    path: str
    header: Header
    errors: List[RefusedCommand]
    def __iter__(self) -> "ScriptReader": ...
    def __next__(self) -> Command: ...
    def close(self) -> None: ...
    def __enter__(self) -> "ScriptReader": ...
    def __exit__(self, exc_type: Optional[Type[BaseException]], exc: Optional[BaseException],
                 tb: Optional[TracebackType]) -> bool: ...

class ScriptWriter:
    """A new script being written; it appears under its name only when closed without an exception."""
    path: str
    sealed: bool
    def write(self, name: str, code: Optional[int] = None, params: Params = ...) -> None: ...
    def comment(self, text: str) -> None: ...
    def seal(self) -> None: ...
    def close(self) -> None: ...
    def discard(self) -> None: ...
    def __enter__(self) -> "ScriptWriter": ...
    def __exit__(self, exc_type: Optional[Type[BaseException]], exc: Optional[BaseException],
                 tb: Optional[TracebackType]) -> bool: ...

class ScriptName(TypedDict):
    type: int
    ne_id: int
    ne_name: str
    nm_name: str

def open(path: StrPath, *, root: Optional[StrPath] = None, mode: str = "stream") -> ScriptReader:
    """Opens a script for reading ('stream' or 'memory')."""
def create(path: StrPath, script_type: int, *, encoding: Optional[str] = None,
           version: Optional[str] = None, rewrite_in_place: bool = False) -> ScriptWriter:
    """Creates a script of a script type with the library's header."""
def analyse(text: Union[str, bytes], *, version: Optional[str] = None) -> Command:
    """Parses one command text; ParseError when it is refused."""
def register_commands(names: Mapping[str, int]) -> None: ...
def load_catalogue() -> List[str]: ...
def command_code(name: str) -> Optional[int]: ...
def command_name(code: int) -> Optional[str]: ...
def enum_code(command: Union[int, str], param: str, text: str) -> int: ...
def enum_text(command: Union[int, str], param: str, code: int) -> str: ...
def make_name(script_type: int, *, ne_id: int = 0, ne_name: str = "", nm_name: str = "") -> str: ...
def parse_name(name: str) -> ScriptName: ...
def verify(path: StrPath) -> str:
    """'none', 'matches', 'mismatch' or 'malformed'."""
def encrypt(text: Union[str, bytes]) -> str: ...
def decrypt(text: Union[str, bytes]) -> bytes: ...
def set_root(root: StrPath) -> None: ...
def root() -> str: ...
def set_trace(on: bool) -> None: ...
