#!/usr/bin/env python3
"""Esc and key sequences on a local pseudo-terminal and through ssh.

Runs kvt-key-echo (the terminal backend's key echo) on a pseudo-terminal, once
directly and once through `ssh -tt` to a host given on the command line, and
for each:
  - times Esc from its byte written on the keyboard side to the first byte of
    the echo's screen change (median and worst of the rounds);
  - types Up, Down, F10 and CtrlPgUp whole, and again one byte every 20 ms
    (a link that delays bytes), and counts the keys read as anything else.
It prints figures and checks nothing.

  bench/esc_over_ssh.py BIN_DIR [ssh arguments...]

e.g. bench/esc_over_ssh.py build-rel/bin -p 2222 127.0.0.1. The ssh side needs a
login without a password (a key) and BIN_DIR at the same path on that host.
KVT_ESCDELAY, when set, is passed to both (through the command line on ssh).
"""
import fcntl
import os
import pty
import select
import statistics
import struct
import sys
import tempfile
import termios
import time

SEQUENCES = {"Up": b"\x1b[A", "Down": b"\x1b[B", "F10": b"\x1b[21~", "CtrlPgUp": b"\x1b[5;5~"}


def drain(fd, quiet=0.15, limit=10.0):
    """Reads until the terminal has been quiet for `quiet` seconds."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return
        try:
            if not os.read(fd, 65536):
                return
        except OSError:
            return


def first_byte_after(fd, data):
    t0 = time.monotonic()
    os.write(fd, data)
    r, _, _ = select.select([fd], [], [], 10)
    if not r:
        raise SystemExit("esc_over_ssh: the key changed nothing on the screen")
    return (time.monotonic() - t0) * 1000


def run(label, argv, keys_file):
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.environ["TERM"] = "xterm-256color"
        os.execvp(argv[0], argv)
    drain(fd, quiet=1.0)
    esc = []
    for _ in range(40):
        esc.append(first_byte_after(fd, b"\x1b"))
        drain(fd)
        # Another key between, so that the next Esc changes the screen again.
        os.write(fd, b"x")
        drain(fd)
    typed = []
    for name, seq in SEQUENCES.items():
        for _ in range(5):
            os.write(fd, seq)
            typed.append(name)
            drain(fd)
            for i in range(len(seq)):
                os.write(fd, seq[i:i + 1])
                time.sleep(0.020)
            typed.append(name)
            drain(fd)
    os.write(fd, b"Q")
    drain(fd, quiet=0.5)
    os.waitpid(pid, 0)
    os.close(fd)
    time.sleep(0.2)
    with open(keys_file) as f:
        read = [line.strip() for line in f if line.strip()]
    if read and read[-1] == "Q":
        read.pop()  # the key that ended the echo
    wrong = sum(1 for a, b in zip(["Esc", "x"] * 40, read[:80]) if a != b)
    rest = read[80:]
    wrong += sum(1 for a, b in zip(typed, rest) if a != b) + abs(len(typed) - len(rest))
    print(f"{label:6} esc_ms median {statistics.median(esc):6.2f} worst {max(esc):6.2f}   "
          f"keys typed {80 + len(typed)} misread {wrong}")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    bin_dir = os.path.abspath(sys.argv[1])
    echo = os.path.join(bin_dir, "kvt-key-echo")
    delay = os.environ.get("KVT_ESCDELAY", "")
    with tempfile.TemporaryDirectory() as tmp:
        local = os.path.join(tmp, "local.keys")
        run("local", [echo, local], local)
        if len(sys.argv) > 2:
            remote = os.path.join(tmp, "ssh.keys")
            command = (f"KVT_ESCDELAY={delay} " if delay else "") + f"{echo} {remote}"
            run("ssh", ["ssh", "-tt", *sys.argv[2:], command], remote)


if __name__ == "__main__":
    main()
