#!/usr/bin/env python3
"""Abusive clients against the running program's web site, for run_abuse.sh.

drip: COUNT connections from 127.0.0.1, each sending one byte of a never-ending request every
      INTERVAL seconds; meanwhile a normal client from 127.0.0.2 loads the page and 10 pictures.
idle: COUNT connections from 127.0.0.1 that send nothing; reports when the program frees them
      and whether its recording file stays open meanwhile.
Both sample the program's resident memory and open descriptors once a second.
IDLE_SOURCES=N spreads the idle connections over N loopback addresses.
Usage: abuse.py drip|idle <port> <program pid> <seconds> <count> <auth header> [<recordings dir>]
"""
import os
import selectors
import socket
import ssl
import sys
import threading
import http.client
import time

MODE, PORT, PID, SECONDS, COUNT, AUTH = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), \
    float(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
OUT = sys.argv[7] if len(sys.argv) > 7 else ""
SCHEME = os.environ.get("SCHEME", "http")
INTERVAL = float(os.environ.get("DRIP_INTERVAL", "4"))
# Idle connections spread over this many loopback addresses (127.0.0.1, 127.0.0.3, ...; the
# normal client's 127.0.0.2 is left out).
IDLE_SOURCES = int(os.environ.get("IDLE_SOURCES", "1"))


def program_usage():
    rss = 0
    try:
        with open(f"/proc/{PID}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1]) // 1024
        fds = os.listdir(f"/proc/{PID}/fd")
    except OSError:
        return rss, -1, 0
    recording = 0
    if OUT:
        for fd in fds:
            try:
                if os.readlink(f"/proc/{PID}/fd/{fd}").startswith(OUT):
                    recording += 1
            except OSError:
                pass
    return rss, len(fds), recording


class Conn:
    def __init__(self, i):
        self.i = i
        self.sock = None
        self.sent = 0
        self.opened_at = None
        self.closed_at = None
        self.refused = False


REQUEST = b"GET /frame.jpg HTTP/1.1\r\nHost: x\r\nX-Fill: " + b"a" * 100000


def open_all(count):
    conns = []
    for i in range(count):
        c = Conn(i)
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        k = i % IDLE_SOURCES if MODE == "idle" else 0
        s.bind((f"127.0.0.{1 if k == 0 else k + 2}", 0))
        s.setblocking(False)
        try:
            s.connect_ex(("127.0.0.1", PORT))
        except OSError:
            c.refused = True
        c.sock = s
        c.opened_at = time.monotonic()
        conns.append(c)
    return conns


def check_closed(conns, now):
    """A socket the program closed reads as end of stream or an error."""
    for c in conns:
        if c.closed_at is not None or c.refused:
            continue
        try:
            data = c.sock.recv(65536, socket.MSG_PEEK | socket.MSG_DONTWAIT)
            if data == b"":
                c.closed_at = now
            else:
                c.sock.recv(65536)  # an answer (e.g. 400/431): drop it, it will be closed
        except BlockingIOError:
            pass
        except OSError:
            c.closed_at = now


def normal_client(results):
    """The page and 10 pictures from 127.0.0.2, each timed."""
    ctx = None
    if SCHEME == "https":
        ctx = ssl.create_default_context()
        ctx.check_hostname = False
        ctx.verify_mode = ssl.CERT_NONE
    name, value = AUTH.split(": ", 1)
    for path in ["/camera?id=0"] + [f"/frame.jpg?id={k}" for k in range(10)]:
        url = f"{SCHEME}://127.0.0.1:{PORT}{path}"
        t = time.monotonic()
        status = "error"
        try:
            if SCHEME == "https":
                h = http.client.HTTPSConnection("127.0.0.1", PORT, timeout=10,
                                                source_address=("127.0.0.2", 0), context=ctx)
            else:
                h = http.client.HTTPConnection("127.0.0.1", PORT, timeout=10,
                                               source_address=("127.0.0.2", 0))
            h.request("GET", path, headers={name: value})
            r = h.getresponse()
            r.read()
            status = r.status
            h.close()
        except Exception as e:  # noqa: BLE001 - any failure is a result here
            status = f"error {type(e).__name__}"
        results.append((path, status, time.monotonic() - t))


def main():
    start = time.monotonic()
    conns = open_all(COUNT)
    samples = []
    results = []
    client = None
    next_drip = start
    while time.monotonic() - start < SECONDS:
        now = time.monotonic()
        if MODE == "drip" and now >= next_drip:
            for c in conns:
                if c.closed_at is None and not c.refused:
                    try:
                        c.sock.send(REQUEST[c.sent:c.sent + 1])
                        c.sent += 1
                    except (BlockingIOError, InterruptedError):
                        pass
                    except OSError:
                        c.closed_at = now
            next_drip = now + INTERVAL
        if MODE == "drip" and client is None and now - start >= 2:
            client = threading.Thread(target=normal_client, args=(results,))
            client.start()
        check_closed(conns, now)
        rss, fds, rec = program_usage()
        openc = sum(1 for c in conns if c.closed_at is None and not c.refused)
        samples.append((now - start, openc, rss, fds, rec))
        time.sleep(1)
    if client:
        client.join()
    check_closed(conns, time.monotonic())
    cut = sorted(c.closed_at - start for c in conns if c.closed_at is not None)
    print(f"mode {MODE}: {COUNT} connections for {SECONDS:.0f} s" +
          (f" from {IDLE_SOURCES} addresses" if MODE == "idle" else "") +
          (f", one byte each every {INTERVAL:.0f} s" if MODE == "drip" else ", sending nothing"))
    print(f"connections closed by the program: {len(cut)} of {COUNT}")
    if cut:
        k = len(cut)
        print(f"  closed after: first {cut[0]:.1f} s, median {cut[k // 2]:.1f} s, last {cut[-1]:.1f} s")
    print(f"still open at the end: {sum(1 for c in conns if c.closed_at is None and not c.refused)}")
    print("t(s) open rss(MiB) fds recording-fds")
    for t, o, r, f, rec in samples[:: max(1, len(samples) // 15)]:
        print(f"  {t:5.1f} {o:5d} {r:6d} {f:5d} {rec:3d}")
    print(f"max rss {max(s[2] for s in samples)} MiB, max fds {max(s[3] for s in samples)}, "
          f"recording fds min {min(s[4] for s in samples)} max {max(s[4] for s in samples)}")
    if MODE == "drip":
        print("normal client from 127.0.0.2:")
        for path, status, secs in results:
            print(f"  {path:22s} {status} {secs * 1000:8.1f} ms")
        ok = len(results) == 11 and all(s == 200 and d < 1.0 for _, s, d in results)
        print("RESULT: normal client served, every request under 1 s" if ok
              else "RESULT: normal client NOT served in time")
    for c in conns:
        c.sock.close()


main()
