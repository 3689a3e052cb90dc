"""create() replaces its target safely: what the target was stays what it is, a device is
written directly, a refused target is left as it was."""
import os
import shutil
import stat
import subprocess

import pytest

import xq_scriptutil

OLD = "old content\n"


def write_script(path, **kwargs):
    with xq_scriptutil.create(str(path), 3, **kwargs) as w:
        w.write("cfg-subnet", params={"id": 1})


def is_script(path):
    with open(path, encoding="utf-8") as f:
        return f.read().startswith("// SlotFlagVer=")


def test_mode_0600_is_kept(tmp_path):
    target = tmp_path / "private.txt"
    target.write_text(OLD)
    target.chmod(0o600)
    write_script(target)
    assert stat.S_IMODE(target.stat().st_mode) == 0o600
    assert is_script(target)
    assert os.listdir(tmp_path) == ["private.txt"]


def test_a_symbolic_link_is_followed(tmp_path):
    (tmp_path / "real.txt").write_text(OLD)
    os.symlink("real.txt", tmp_path / "link.txt")
    write_script(tmp_path / "link.txt")
    assert os.path.islink(tmp_path / "link.txt")
    assert is_script(tmp_path / "real.txt")


def test_a_hard_link_is_refused_unless_rewritten_in_place(tmp_path):
    a, b = tmp_path / "a.txt", tmp_path / "b.txt"
    a.write_text(OLD)
    os.link(a, b)
    with pytest.raises(PermissionError, match="2 hard links"):
        write_script(a)
    assert b.read_text() == OLD
    write_script(a, rewrite_in_place=True)
    assert os.stat(a).st_ino == os.stat(b).st_ino
    assert is_script(b)
    assert sorted(os.listdir(tmp_path)) == ["a.txt", "b.txt"]


def test_a_name_of_250_characters(tmp_path):
    target = tmp_path / ("n" * 250)
    write_script(target)
    assert is_script(target)
    assert os.listdir(tmp_path) == ["n" * 250]


def test_a_write_protected_file_is_refused_whoever_runs(tmp_path):
    target = tmp_path / "readonly.txt"
    target.write_text(OLD)
    target.chmod(0o444)
    with pytest.raises(PermissionError, match="write-protected"):
        write_script(target)
    assert target.read_text() == OLD


def test_a_device_is_written_not_replaced():
    write_script("/dev/null")
    assert stat.S_ISCHR(os.stat("/dev/null").st_mode)
    # A device that takes nothing fails the writer; it stays the device it was.
    with pytest.raises(ValueError, match="could not be written"):
        write_script("/dev/full")
    assert stat.S_ISCHR(os.stat("/dev/full").st_mode)


def test_extended_attributes_and_acl_are_kept(tmp_path):
    target = tmp_path / "acl.txt"
    target.write_text(OLD)
    os.setxattr(target, "user.origin", b"nms")
    setfacl = shutil.which("setfacl")
    if setfacl:
        subprocess.run([setfacl, "-m", "g::r--,m::rw-,g:4322:rw-", str(target)], check=True)
    acl_before = os.getxattr(target, "system.posix_acl_access") if setfacl else None
    write_script(target)
    assert is_script(target)
    assert os.getxattr(target, "user.origin") == b"nms"
    if setfacl:
        assert os.getxattr(target, "system.posix_acl_access") == acl_before


def test_a_temporary_file_of_a_killed_process_is_removed(tmp_path):
    child = subprocess.Popen(["true"])
    child.wait()
    leftover = f"out.txt.xqtmp-{child.pid:08x}-AbC123"
    (tmp_path / leftover).write_text("partial")
    with pytest.warns(RuntimeWarning, match=leftover):
        write_script(tmp_path / "out.txt")
    assert os.listdir(tmp_path) == ["out.txt"]
