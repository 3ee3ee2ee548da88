#!/usr/bin/env python3
"""The headless run shares the pupil's screen only with whoever holds the
password it prints: VNC authentication required, a fresh password beside the
port, the port on loopback only, and the password on no command line that
another account could read."""
import os
import re
import select
import signal
import socket
import subprocess
import sys
import time

source, build = sys.argv[1], sys.argv[2]
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
env["CHEMARIN_BUILD_DIR"] = build
env.pop("QT_QPA_PLATFORM", None)
failures = []


def start():
    run = subprocess.Popen(["bash", os.path.join(source, "scripts/run.sh")], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                           start_new_session=True)
    deadline = time.time() + 120
    text = ""
    while time.time() < deadline:
        ready, _, _ = select.select([run.stdout], [], [], 1)
        if ready:
            line = run.stdout.readline()
            if not line:
                break
            text += line
            m = re.search(r"127\.0\.0\.1:(\d+), password (\S+) ", line)
            if m:
                return run, int(m.group(1)), m.group(2)
    stop(run)
    sys.exit(f"no port and password printed:\n{text}")


def stop(run):
    try:
        os.killpg(run.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    run.wait(timeout=30)


def security_types(port):
    for _ in range(100):
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=10)
            break
        except OSError:
            time.sleep(0.1)
    else:
        return None, None
    version = s.recv(12)
    s.sendall(b"RFB 003.008\n")
    count = s.recv(1)[0]
    types = list(s.recv(count))
    if 2 in types:
        # A wrong answer to the challenge must be refused.
        s.sendall(bytes([2]))
        s.recv(16)
        s.sendall(b"\0" * 16)
        result = int.from_bytes(s.recv(4), "big")
    else:
        result = None
    s.close()
    return (version, types), result


run, port, password = start()
try:
    (version, types), wrong_answer = security_types(port)
    if types is None:
        failures.append("nothing listens on the printed port")
    else:
        if types != [2]:
            failures.append(f"security types offered: {types}, expected VNC authentication only")
        if wrong_answer != 1:
            failures.append(f"a wrong password was not refused (result {wrong_answer})")
    if not re.fullmatch(r"[A-Za-z0-9]{8}", password):
        failures.append(f"password is not 8 letters and digits: {password!r}")
    listening = subprocess.run(["ss", "-Hltn", f"sport = :{port}"], capture_output=True,
                               text=True).stdout.split()
    addresses = [w for w in listening if w.endswith(f":{port}")]
    if not addresses or any(not a.startswith(("127.0.0.1:", "[::1]:")) for a in addresses):
        failures.append(f"port {port} not on loopback only: {addresses}")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if password in cmdline:
            failures.append(f"password visible in the command line of process {pid}: {cmdline}")
finally:
    stop(run)

second, port2, password2 = start()
stop(second)
if password2 == password:
    failures.append("the same password twice")

for f in failures:
    print("FAIL:", f)
print("headless run checks passed" if not failures else "headless run checks failed")
sys.exit(1 if failures else 0)
