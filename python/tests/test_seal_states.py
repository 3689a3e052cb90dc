"""verify() and the header facts say what the tool says: one check-code state set, the
management-system version of either marker."""
import subprocess

import xq_scriptutil
from conftest import TOOL, example


def test_a_command_after_the_code_is_not_covered(tmp_path):
    path = tmp_path / "NEData_65537_appended.txt"
    path.write_bytes(open(example("NEData_65537_ne-shanghai-01.txt"), "rb").read() + b"\n:cfg-nepara:{neid=2};\n")
    assert xq_scriptutil.verify(str(path)) == "not covered"
    run = subprocess.run([TOOL, "verify", str(path)], capture_output=True, check=False)
    assert run.returncode == 1
    assert b"not covered" in run.stdout


def test_the_management_version_of_either_marker(tmp_path):
    for line, version in [("// LUMEN NM version = LUMENV300R008C00B000", "LUMENV300R008C00B000"),
                          ("// EMS version = V200R001C01B010", "V200R001C01B010")]:
        path = tmp_path / "NWCfg_m.txt"
        path.write_text(line + "\n// encoding=\"UTF-8\"\n:cfg-subnet:{id=1};\n")
        with xq_scriptutil.open(str(path)) as script:
            assert script.header.ems_version == version
