"""Reading and writing MML configuration scripts through libxq_scriptutil.

open() and create() for script files, analyse() for one command text, command names,
enumerations, script file names, check codes and passwords. The compiled part is
xq_scriptutil._xq_scriptutil, whose types and functions are made under this package's name.
"""
from . import _xq_scriptutil
from ._xq_scriptutil import *  # noqa: F401,F403
from ._xq_scriptutil import __version__  # noqa: F401

__all__ = [name for name in dir(_xq_scriptutil) if not name.startswith("_")]
