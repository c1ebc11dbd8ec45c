#!/usr/bin/env python3
"""The systemd unit of the bar server: systemd accepts it, rates its
sandbox OK or better, and its command line and signals work with the
tsw-render that was built.

  unit_test.py TSW_RENDER UNIT EXAMPLES_DIR

systemd-analyze reads a copy whose ExecStart names the built tsw-render
(verify wants the program to exist); the server then runs that command line
with a scratch template folder and a free port. Exits 77 (skipped) when
systemd-analyze is not installed.
"""
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_helpers import Server, fetch, make_templates, png_size  # noqa: E402

INSTALLED = "/usr/bin/tsw-render"
# OK and better, as systemd-analyze security rates it, is up to 4.9; a unit
# that loses some of its sandbox by mistake should not pass unnoticed.
MOST_EXPOSURE = 2.0


def unit_keys(text):
    keys = {}
    for line in text.splitlines():
        if "=" in line and not line.lstrip().startswith(("#", ";", "[")):
            name, _, value = line.partition("=")
            keys.setdefault(name.strip(), []).append(value.strip())
    return keys


def check_systemd_accepts(analyze, copy):
    verify = subprocess.run([analyze, "verify", "--man=false", copy], capture_output=True, text=True)
    assert verify.returncode == 0 and not verify.stderr.strip(), f"systemd-analyze verify: {verify.stderr}"
    security = subprocess.run([analyze, "security", "--offline=true", "--no-pager", copy],
                              capture_output=True, text=True)
    match = re.search(r"Overall exposure level for \S+: (\d+\.\d+) (\S+)", security.stdout)
    assert security.returncode == 0 and match, f"systemd-analyze security: {security.stdout[-2000:]}{security.stderr}"
    exposure, rating = float(match.group(1)), match.group(2)
    assert exposure <= MOST_EXPOSURE and rating in ("SAFE", "OK"), f"exposure {exposure} {rating}"
    print(f"ok: systemd-analyze verify accepts the unit; security rates it {exposure} {rating}")


def check_command_line(keys, render, templates):
    """The unit's ExecStart, with a scratch folder and a free port: it
    serves bars, goes on serving after the signal ExecReload sends, and
    ends with status 0 on the unit's KillSignal."""
    exec_start = keys["ExecStart"][0]
    reload_command = shlex.split(keys["ExecReload"][0])
    assert reload_command[0] == "kill" and reload_command[2] == "$MAINPID", reload_command
    reload_signal = signal.Signals["SIG" + reload_command[1].lstrip("-")]
    stop_signal = signal.Signals[keys.get("KillSignal", ["SIGTERM"])[0]]
    argv = shlex.split(exec_start)
    assert argv[0] == INSTALLED and argv[1] == "serve", exec_start
    argv[0] = render
    for option, value in (("--templates", templates), ("--listen", "127.0.0.1:0")):
        assert option in argv, f"ExecStart has no {option}: {exec_start}"
        argv[argv.index(option) + 1] = value
    server = Server(argv)
    try:
        status, _, body = fetch(f"{server.address}/bar.png?name=Unit")
        assert status == 200 and png_size(body) == (350, 19), f"{status}: {server.log()}"
        server.process.send_signal(reload_signal)
        status, _, body = fetch(f"{server.address}/bar.png?name=Reloaded")
        assert status == 200 and png_size(body) == (350, 19), f"after {reload_signal.name}: {status}: {server.log()}"
        code = server.stop(stop_signal, timeout=10)
        assert code == 0, f"{stop_signal.name}: exit status {code}: {server.log()}"
    finally:
        server.stop(signal.SIGKILL)
    print(f"ok: the unit's command line serves bars, goes on after {reload_signal.name} and ends with status 0 "
          f"on {stop_signal.name}")


def main():
    render, unit, examples_dir = sys.argv[1:4]
    render = os.path.abspath(render)
    analyze = shutil.which("systemd-analyze")
    if not analyze:
        print("skipped: systemd-analyze is not installed (scripts/setup-deps.sh installs systemd)")
        return 77
    scratch = tempfile.mkdtemp(prefix="tsw-unit-")
    try:
        with open(unit) as source:
            text = source.read()
        keys = unit_keys(text)
        copy = os.path.join(scratch, os.path.basename(unit))
        with open(copy, "w") as out:
            out.write(text.replace(f"ExecStart={INSTALLED} ", f"ExecStart={render} "))
        check_systemd_accepts(analyze, copy)
        check_command_line(keys, render, make_templates(os.path.join(scratch, "templates"), examples_dir))
    except AssertionError as error:
        print(f"FAIL: {error}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
