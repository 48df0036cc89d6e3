"""The real program's lookup and outcome notices, headless with a relay
trace: each case sets the registration, runs the kit and checks the notices,
the registry calls and the install folder afterwards."""

import pytest

from winerun import SUBKEY, make_kit, reg_hex, reg_string, registration

OLD = b"old pack\n"
NEW = b"new pack\n"


def sz(name, text):
    return (reg_string(name) if name else "@") + "=" + reg_string(text)


CASES = [
    # id, machine values, user values, kit args, notices, pack in App after, roots opened
    ("machine-root", registration("D:\\App"), None, (), "Done", NEW, ["HKLM"]),
    ("both-roots-machine-wins", registration("D:\\App"), registration("D:\\Other"), (),
     "Done", NEW, ["HKLM"]),
    ("user-root-alone", None, registration("D:\\App"), (), "Done", NEW, ["HKLM", "HKCU"]),
    ("absent", None, None, (), "NotFound", OLD, ["HKLM", "HKCU"]),
    ("machine-lacks-path-user-complete", [sz("", "D:\\App\\ヨモカ.exe")],
     registration("D:\\App"), (), "NotFound", OLD, ["HKLM"]),
    ("default-value-missing", [sz("Path", "D:\\App")], None, (), "NotFound", OLD, ["HKLM"]),
    ("default-value-264-bytes", [sz("", "D:\\" + "x" * 261), sz("Path", "D:\\App")], None, (),
     "NotFound", OLD, ["HKLM"]),
    ("default-value-263-bytes", [sz("", "D:\\" + "x" * 260), sz("Path", "D:\\App")], None, (),
     "Done", NEW, ["HKLM"]),
    ("path-binary-without-nul", [sz("", "D:\\App\\ヨモカ.exe"), '"Path"=' + reg_hex(b"D:\\App")],
     None, (), "Done", NEW, ["HKLM"]),
    ("command-line-ignored", registration("D:\\App"), None, ("/S", "/D=D:\\Other", "x y"),
     "Done", NEW, ["HKLM"]),
]


@pytest.mark.parametrize("machine,user,args,outcome,after,roots",
                         [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_outcome(wine, case, machine, user, args, outcome, after, roots):
    for folder in ("App", "Other"):
        (case / "d" / folder).mkdir()
        (case / "d" / folder / "scr.pak").write_bytes(OLD)
    wine.register(machine, user)
    result = wine.run(make_kit(case / "kit", NEW), args)

    assert result.exit_code == 0
    assert result.notices() == ["Opening", outcome]
    assert [c.args[0] for c in result.named("RegOpenKeyExA")] == \
        [{"HKLM": 0x80000002, "HKCU": 0x80000001}[r] for r in roots]
    for c in result.named("RegOpenKeyExA"):
        assert c.args[1] == SUBKEY.encode("cp932")
        assert c.args[2:4] == [0, 0x20019]
    # The user's folder is never touched when the machine registration wins.
    assert (case / "d" / "App" / "scr.pak").read_bytes() == after
    assert (case / "d" / "Other" / "scr.pak").read_bytes() == OLD
    assert sorted(p.name for p in (case / "d" / "App").iterdir()) == ["scr.pak"]
    writes = [c.name for c in result.calls if c.name.startswith(("RegSet", "RegCreate", "RegDelete"))]
    assert writes == []


def test_values_read_in_order_and_closed(wine, case):
    (case / "d" / "App").mkdir()
    wine.register(registration("D:\\App"))
    result = wine.run(make_kit(case / "kit", NEW))
    reads = result.named("RegQueryValueExA")
    assert [c.args[1] for c in reads] == [b"", b"Path"]
    assert all(c.args[2] == 0 for c in reads), "reserved must be null"
    assert len(result.named("RegCloseKey")) == 1
    # The notice comes before any registry or file call.
    assert [c.name for c in result.calls[:2]] == ["SetDefaultDllDirectories", "MessageBoxA"]
    assert result.calls[0].args == [0x800]


@pytest.mark.parametrize("length,outcome", [(263, "Failed"), (264, "NotFound")])
def test_path_value_length_bound(wine, case, length, outcome):
    # 263 bytes of text fit the lookup, but not the target path after them.
    folder = "D:\\" + "p" * (length - 3)
    wine.register([sz("", "D:\\App\\ヨモカ.exe"), sz("Path", folder)])
    result = wine.run(make_kit(case / "kit", NEW))
    assert result.exit_code == 0
    assert result.notices() == ["Opening", outcome]
    assert not [c for c in result.calls if c.name.endswith("FileA") or c.name.startswith("MoveFile")]
