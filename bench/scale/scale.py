#!/usr/bin/python3
"""Scale run of the real program: many MJPEG fixture cameras, headless and in the window.

Started by run_scale.sh; see there for the options. Every figure comes from /proc (CPU time of
the process, VmRSS, threads) and from the fixture servers' /status frame counters; alert times
are the arrival times of the program's own output lines, stamped here as they are read.
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SERVER_SCRIPT = os.path.join(SOURCE, "tests", "fixtures", "stream_server.py")
PYTHON = "/usr/bin/python3"  # Debian's, with PIL (the fixtures need it)
TICK = os.sysconf("SC_CLK_TCK")
FPS = 10
SIZE = "640x480"
CAPTURE_SEC = 2  # snapshots go on this long after the last motion; then an alarm can start anew


def log(msg):
    print(f"[{time.strftime('%H:%M:%S')}] {msg}", file=sys.stderr, flush=True)


# ------------------------------------------------------------------ /proc

def cpu_ticks(pid):
    """utime + stime of a process in clock ticks, or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return None


def thread_ticks(pid):
    """utime + stime per thread id."""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return out
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            out[int(tid)] = int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            pass
    return out


def status_values(pid):
    """VmRSS in MB and thread count."""
    rss, threads = None, None
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1]) / 1024.0
                elif line.startswith("Threads:"):
                    threads = int(line.split()[1])
    except OSError:
        pass
    return rss, threads


def machine_busy():
    """(busy, total) jiffies of the whole machine, for the share other work took."""
    with open("/proc/stat") as f:
        v = [int(x) for x in f.readline().split()[1:]]
    idle = v[3] + v[4]
    return sum(v) - idle, sum(v)


# ------------------------------------------------------------------ processes

class Server:
    """One stream_server.py on its own port."""

    def __init__(self):
        # Started on the box scene so that both scenes are encoded before any client comes: the
        # first switch to "box" must not wait for the server to draw its frames.
        self.proc = subprocess.Popen(
            [PYTHON, SERVER_SCRIPT, "--size", SIZE, "--fps", str(FPS), "--scene", "box"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.port = None

    def wait_port(self, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            line = self.proc.stdout.readline()
            if line.startswith("PORT "):
                self.port = int(line.split()[1])
                self.control("scene=static")
                return True
            if not line and self.proc.poll() is not None:
                return False
        return False

    def get(self, path, timeout=5):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}{path}", timeout=timeout) as r:
            return r.read()

    def control(self, query):
        return self.get("/control?" + query) == b"ok"

    def frames(self):
        try:
            return json.loads(self.get("/status"))["frames"]
        except Exception:
            return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Program:
    """The real quorvex with its own XDG folders; output lines stamped on arrival."""

    def __init__(self, binary, home, cams, display=None):
        env = dict(os.environ)
        env["XDG_DATA_HOME"] = os.path.join(home, "data")
        env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
        env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="rt-", dir=home)
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        args = [binary, cams]
        if display:
            env["DISPLAY"] = display
            env["QT_QPA_PLATFORM"] = "xcb"
            env.pop("WAYLAND_DISPLAY", None)
            env["QV_SCREENSHOT_AFTER_MS"] = f"20000,{os.path.join(home, 'window.png')}"
        else:
            env["QT_QPA_PLATFORM"] = "offscreen"
            args.append("--headless")
        # Once a second the program appends "<ms> <camera index> <frames published>" per camera:
        # the frames that went through decoding, detection and overlays.
        self.frame_log = os.path.join(home, "frames.log")
        env["QUORVEX_FRAME_RATE_LOG"] = self.frame_log
        self.lines = []  # (monotonic time, text)
        self.lock = threading.Lock()
        self.proc = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, start_new_session=True)
        self.pid = self.proc.pid
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in iter(self.proc.stdout.readline, b""):
            t = time.monotonic()
            with self.lock:
                self.lines.append((t, raw.decode("utf-8", "replace").rstrip("\n")))

    def published(self, at_ms):
        """The published-frame count per camera index as last logged at or before `at_ms`."""
        counts = {}
        try:
            with open(self.frame_log) as f:
                for line in f:
                    parts = line.split()
                    if len(parts) == 3 and int(parts[0]) <= at_ms:
                        counts[int(parts[1])] = int(parts[2])
        except (OSError, ValueError):
            pass
        return counts

    def count(self, part):
        with self.lock:
            return sum(1 for _, line in self.lines if part in line)

    def first_after(self, part, t0):
        with self.lock:
            for t, line in self.lines:
                if t >= t0 and part in line:
                    return t
        return None

    def text(self):
        with self.lock:
            return "\n".join(line for _, line in self.lines)

    def stop(self, timeout=30):
        """SIGTERM once; returns the seconds it took to end (killed after `timeout`)."""
        if self.proc.poll() is not None:
            return 0.0
        t0 = time.monotonic()
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.reader.join(5)
        return time.monotonic() - t0


class Xvfb:
    def __init__(self, width, height):
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        line = self.proc.stdout.readline().strip()
        self.display = ":" + line if line else None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class FfmpegFloor:
    """Plain ffmpeg decoding the same streams (one process, one thread each): the floor."""

    def __init__(self, ports):
        self.procs = [subprocess.Popen(
            ["ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-f", "mpjpeg",
             "-i", f"http://127.0.0.1:{p}/video.mjpg", "-f", "null", "-"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True) for p in ports]

    def ticks(self):
        return sum(cpu_ticks(p.pid) or 0 for p in self.procs)

    def alive(self):
        return sum(1 for p in self.procs if p.poll() is None)

    def stop(self):
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
        for p in self.procs:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


# ------------------------------------------------------------------ steps

def make_cams(tool, home, ports, columns=None, rows=None):
    cams = os.path.join(home, "bench.cams")
    args = [tool, "--out", cams, "--ports", ",".join(str(p) for p in ports), "--snapshots",
            "--capture-sec", str(CAPTURE_SEC), "--output-folder", os.path.join(home, "out"),
            "--data-dir", os.path.join(home, "data", "Quorvex")]
    if columns:
        args += ["--columns", str(columns), "--rows", str(rows)]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    return cams


def streaming(servers, wait=1.5):
    """Servers whose frame counters move (a client is reading)."""
    before = [s.frames() for s in servers]
    time.sleep(wait)
    after = [s.frames() for s in servers]
    return [b is not None and a is not None and a > b for b, a in zip(before, after)]


def warm_up(program, servers, headless, timeout, settle):
    """Until every camera streams (and, headless, is monitored); then `settle` seconds more."""
    end = time.monotonic() + timeout
    n = len(servers)
    ok = False
    while time.monotonic() < end:
        if program.proc.poll() is not None:
            raise RuntimeError("program ended during warm-up:\n" + program.text()[-3000:])
        monitored = program.count("Monitoring is started on camera") >= n if headless else True
        if monitored and all(streaming(servers)):
            ok = True
            break
        time.sleep(0.5)
    if not ok:
        log(f"warning: not all {n} cameras streaming/monitored after {timeout} s")
    time.sleep(settle)
    return ok


def measure(pid, servers, windows, window_sec, extra=None, program=None):
    """CPU % of one core per sub-window (median taken), RSS/threads, frames per server."""
    cpu = []
    gui_cpu = []
    top_thread = []
    floor_cpu = []
    server_cpu = []
    rss_samples, threads = [], None
    f0 = [s.frames() for s in servers]
    w0 = time.time() * 1000
    m0 = machine_busy()
    t_start = time.monotonic()
    for _ in range(windows):
        c0, t0 = cpu_ticks(pid), time.monotonic()
        th0 = thread_ticks(pid)
        e0 = extra.ticks() if extra else None
        s0 = sum(cpu_ticks(s.proc.pid) or 0 for s in servers)
        end = t0 + window_sec
        while time.monotonic() < end:
            time.sleep(min(2.0, max(0.0, end - time.monotonic())))
            rss, th = status_values(pid)
            if rss is not None:
                rss_samples.append(rss)
                threads = th
        c1, t1 = cpu_ticks(pid), time.monotonic()
        th1 = thread_ticks(pid)
        # The main thread (its id is the process id) is the GUI thread, also headless: every
        # camera's timers and alarms run there.
        if pid in th0 and pid in th1:
            gui_cpu.append(100.0 * (th1[pid] - th0[pid]) / TICK / (t1 - t0))
        others = [th1[t] - th0[t] for t in th1 if t in th0 and t != pid]
        if others:
            top_thread.append(100.0 * max(others) / TICK / (t1 - t0))
        if c0 is not None and c1 is not None:
            cpu.append(100.0 * (c1 - c0) / TICK / (t1 - t0))
        server_cpu.append(100.0 * (sum(cpu_ticks(s.proc.pid) or 0 for s in servers) - s0) / TICK / (t1 - t0))
        if extra:
            floor_cpu.append(100.0 * (extra.ticks() - e0) / TICK / (t1 - t0))
    elapsed = time.monotonic() - t_start
    f1 = [s.frames() for s in servers]
    w1 = time.time() * 1000
    p0, p1 = {}, {}
    if program:
        time.sleep(1.2)  # the frame log is written once a second
        p0, p1 = program.published(w0), program.published(w1)
    m1 = machine_busy()
    frames = [(b - a) if (a is not None and b is not None) else 0 for a, b in zip(f0, f1)]
    return {
        "cpu": statistics.median(cpu) if cpu else float("nan"),
        "cpu_all": cpu,
        "gui_cpu": statistics.median(gui_cpu) if gui_cpu else float("nan"),
        "top_thread": statistics.median(top_thread) if top_thread else float("nan"),
        "floor_cpu": statistics.median(floor_cpu) if floor_cpu else None,
        "server_cpu": statistics.median(server_cpu) if server_cpu else float("nan"),
        "rss": statistics.median(rss_samples) if rss_samples else float("nan"),
        "rss_max": max(rss_samples) if rss_samples else float("nan"),
        "threads": threads,
        "frames": frames,
        "published": [p1.get(i, 0) - p0.get(i, 0) for i in range(len(servers))] if program else None,
        "nominal": FPS * elapsed,
        "elapsed": elapsed,
        "machine_busy": 100.0 * (m1[0] - m0[0]) / max(1, m1[1] - m0[1]) * os.cpu_count(),
    }


ALERT = "ALARM on camera {}: Capturing snapshots"


def title(i):
    return f"Cam{i + 1:02d}"


def latency_single(program, servers, boxes, timeout=20.0):
    """One camera at a time: box on at t0 -> its alarm line. Seconds per box (None: no alarm)."""
    out = []
    for k in range(boxes):
        i = k % len(servers)
        t0 = time.monotonic()
        servers[i].control("scene=box")
        t = None
        end = t0 + timeout
        while time.monotonic() < end:
            t = program.first_after(ALERT.format(title(i)), t0)
            if t is not None:
                break
            time.sleep(0.02)
        servers[i].control("scene=static")
        out.append(None if t is None else t - t0)
        time.sleep(CAPTURE_SEC + 3)  # the alarm ends before the next box
    return out


def latency_all(program, servers, stagger, rounds, timeout=40.0):
    """Every camera, switched to the box `stagger` seconds apart. Seconds per camera and round."""
    out = []
    for _ in range(rounds):
        starts = []
        for i, s in enumerate(servers):
            starts.append(time.monotonic())
            s.control("scene=box")
            time.sleep(stagger)
        end = time.monotonic() + timeout
        got = [None] * len(servers)
        while time.monotonic() < end and any(g is None for g in got):
            for i in range(len(servers)):
                if got[i] is None:
                    t = program.first_after(ALERT.format(title(i)), starts[i])
                    if t is not None:
                        got[i] = t - starts[i]
            time.sleep(0.05)
        for s in servers:
            s.control("scene=static")
        out.extend(got)
        time.sleep(CAPTURE_SEC + 4)
    return out


# ------------------------------------------------------------------ report

def fmt_lat(values):
    ok = sorted(v for v in values if v is not None)
    missing = sum(1 for v in values if v is None)
    if not ok:
        return f"none of {len(values)}"
    s = f"{statistics.median(ok):.2f} / {ok[-1]:.2f} s (n={len(ok)})"
    if missing:
        s += f", {missing} missed"
    return s


def frames_total(m):
    fr = m["frames"]
    nominal = m["nominal"] * len(fr)
    return f"{sum(fr)} of {nominal:.0f} ({100.0 * sum(fr) / max(1, nominal):.1f}%)"


def frames_per_camera(m):
    fr = sorted(m["frames"])
    nominal = m["nominal"]
    starved = sum(1 for f in fr if f < 0.9 * nominal)
    return (f"{fr[0]}/{statistics.median(fr):.0f}/{fr[-1]} of {nominal:.0f}"
            + (f", {starved} below 90%" if starved else ""))


def published_line(m):
    """The program's own count against what the servers sent."""
    pub = m["published"]
    if not pub or not any(pub):
        return "no frame log"
    fr = sorted(pub)
    return f"{sum(pub)} (vs {sum(m['frames'])} sent); per camera {fr[0]}/{statistics.median(fr):.0f}/{fr[-1]}"


def frames_line(m):
    return f"{frames_total(m)}; per camera min/med/max {frames_per_camera(m)}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--out", default=None)
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--no-gui", action="store_true")
    ap.add_argument("--cameras", type=int, nargs=2, metavar=("MAIN", "BIG"),
                    help="camera counts of the two runs (default 16 32; quick 4 8)")
    a = ap.parse_args()

    binary = os.path.join(a.build, "quorvex")
    tool = os.path.join(a.build, "bench", "common", "qv_bench_cams")
    for f in (binary, tool):
        if not os.access(f, os.X_OK):
            sys.exit(f"missing {f}: build the targets quorvex and qv_bench_cams first")

    if a.quick:
        n_main, n_big, mem_counts = 4, 8, [1, 4]
        windows, window_sec, floor_windows, floor_sec = 3, 4, 2, 3
        boxes, rounds, settle = 2, 1, 2
    else:
        n_main, n_big, mem_counts = 16, 32, [1, 2, 4, 8, 16]
        windows, window_sec, floor_windows, floor_sec = 3, 20, 3, 8
        boxes, rounds, settle = 6, 2, 8
    if a.cameras:
        n_main, n_big = (max(1, min(128, c)) for c in a.cameras)
        n_big = max(n_main, n_big)
        mem_counts = [c for c in mem_counts if c <= n_big]
    columns = 1
    while columns * columns < n_main:
        columns += 1
    grid = (columns, (n_main + columns - 1) // columns)

    out = a.out or tempfile.mkdtemp(prefix="qv-scale-")
    os.makedirs(out, exist_ok=True)
    log(f"work folder {out}")
    started = time.monotonic()
    servers, programs, others = [], [], []

    def run_program(name, n, display=None, columns=None, rows=None):
        home = os.path.join(out, name)
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(home)
        cams = make_cams(tool, home, [s.port for s in servers[:n]], columns, rows)
        if display:
            conf = os.path.join(home, "config", "Tandrel")
            os.makedirs(conf, exist_ok=True)
            with open(os.path.join(conf, "Quorvex.conf"), "w") as f:
                f.write("[General]\nformpos_left=0\nformpos_top=0\nformpos_width=1280\n"
                        "formpos_height=1024\nformpos_maximized=0\n")
        p = Program(binary, home, cams, display)
        programs.append(p)
        return p

    def finish(p, name):
        secs = p.stop()
        with open(os.path.join(out, name + ".log"), "w") as f:
            f.write(p.text())
        return secs

    results = {}
    try:
        log(f"starting {n_big} stream servers ({SIZE}, {FPS} fps)")
        servers = [Server() for _ in range(n_big)]
        if not all(s.wait_port() for s in servers):
            raise RuntimeError("a stream server did not start (needs /usr/bin/python3 with PIL)")

        # Memory per camera: the program restarted for each count.
        mem = []
        for n in mem_counts:
            p = run_program(f"mem{n}", n)
            warm_up(p, servers[:n], True, 60, settle)
            samples = []
            for _ in range(3):
                samples.append(status_values(p.pid)[0])
                time.sleep(1)
            mem.append((n, statistics.median(samples), status_values(p.pid)[1]))
            finish(p, f"mem{n}")
            log(f"memory {n} cameras: {mem[-1][1]:.1f} MB")
        results["mem"] = mem

        def headless_phase(n):
            name = f"headless{n}"
            log(f"{name}: warm-up")
            p = run_program(name, n)
            warm_up(p, servers[:n], True, 90, settle)
            log(f"{name}: measuring {windows} x {window_sec} s")
            m = measure(p.pid, servers[:n], windows, window_sec, program=p)
            log(f"{name}: cpu {m['cpu']:.0f}%  rss {m['rss']:.0f} MB")
            log(f"{name}: alert latency, one camera at a time")
            m["lat_one"] = latency_single(p, servers[:n], boxes)
            log(f"{name}: alert latency, all cameras staggered")
            m["lat_all"] = latency_all(p, servers[:n], stagger=min(0.25, 4.0 / n), rounds=rounds)
            log(f"{name}: every camera in motion, {window_sec} s")
            t_motion = time.monotonic()
            for s in servers[:n]:
                s.control("scene=box")
            time.sleep(3)
            m["motion"] = measure(p.pid, servers[:n], 1, window_sec, program=p)
            m["motion"]["alarms"] = sum(1 for i in range(n)
                                        if p.first_after(ALERT.format(title(i)), t_motion) is not None)
            for s in servers[:n]:
                s.control("scene=static")
            time.sleep(CAPTURE_SEC + 3)
            m["after_rss"], m["after_threads"] = status_values(p.pid)
            m["stop_sec"] = finish(p, name)
            # The floor: plain ffmpeg decoding the same streams.
            log(f"{name}: ffmpeg floor")
            fl = FfmpegFloor([s.port for s in servers[:n]])
            others.append(fl)
            time.sleep(3)
            fm = measure(os.getpid(), servers[:n], floor_windows, floor_sec, extra=fl)
            m["floor"] = fm["floor_cpu"]
            m["floor_frames"] = fm
            m["floor_alive"] = fl.alive()
            fl.stop()
            return m

        results["h_main"] = headless_phase(n_main)

        if not a.no_gui:
            xv = Xvfb(1280, 1024)
            others.append(xv)
            if not xv.display:
                log("Xvfb did not start; window phase skipped")
            else:
                name = f"window{n_main}"
                log(f"{name}: warm-up under Xvfb {xv.display}, grid {grid[0]}x{grid[1]}")
                p = run_program(name, n_main, xv.display, grid[0], grid[1])
                warm_up(p, servers[:n_main], False, 90, settle if a.quick else 15)
                log(f"{name}: measuring")
                m = measure(p.pid, servers[:n_main], windows, window_sec, program=p)
                m["stop_sec"] = finish(p, name)
                m["shot"] = os.path.join(out, name, "window.png")
                results["gui"] = m
            xv.stop()

        results["h_big"] = headless_phase(n_big)
    finally:
        for p in programs:
            p.stop(10)
        for o in others:
            o.stop()
        for s in servers:
            s.stop()

    # ---------------------------------------------------------------- table
    W = 38
    rows = []

    def row(label, *cols):
        rows.append(f"{label:<{W}}" + "".join(f"{c:<44}" for c in cols))

    hm, hb = results["h_main"], results["h_big"]
    print()
    print(f"Quorvex scale run ({'quick' if a.quick else 'full'}), {SIZE} MJPEG at {FPS} fps per camera, "
          f"motion detection on, {os.cpu_count()} cores; CPU % of one core, median of {windows} x {window_sec} s")
    row("", f"headless {n_main}", f"headless {n_big}")
    row("program CPU %", f"{hm['cpu']:.0f}  ({' '.join(f'{c:.0f}' for c in hm['cpu_all'])})",
        f"{hb['cpu']:.0f}  ({' '.join(f'{c:.0f}' for c in hb['cpu_all'])})")
    row("floor: ffmpeg decode-only CPU %", f"{hm['floor']:.0f} ({hm['floor_alive']} of {n_main} ran)",
        f"{hb['floor']:.0f} ({hb['floor_alive']} of {n_big} ran)")
    row("  GUI (main) thread / busiest other", f"{hm['gui_cpu']:.0f} / {hm['top_thread']:.0f}",
        f"{hb['gui_cpu']:.0f} / {hb['top_thread']:.0f}")
    row("program CPU % per camera", f"{hm['cpu'] / n_main:.1f}", f"{hb['cpu'] / n_big:.1f}")
    row("machine busy % (all processes)", f"{hm['machine_busy']:.0f} of {100 * os.cpu_count()}",
        f"{hb['machine_busy']:.0f} of {100 * os.cpu_count()}")
    row("fixture servers' CPU % (same window)", f"{hm['server_cpu']:.0f}", f"{hb['server_cpu']:.0f}")
    row("VmRSS MB (median / max)", f"{hm['rss']:.0f} / {hm['rss_max']:.0f}", f"{hb['rss']:.0f} / {hb['rss_max']:.0f}")
    row("threads", f"{hm['threads']}", f"{hb['threads']}")
    row("frames read (servers' sent)", frames_total(hm), frames_total(hb))
    row("  per camera min/med/max", frames_per_camera(hm), frames_per_camera(hb))
    row("frames processed (program's count)", published_line(hm), published_line(hb))
    row("alert latency, one camera (med/max)", fmt_lat(hm["lat_one"]), fmt_lat(hb["lat_one"]))
    row("alert latency, all staggered", fmt_lat(hm["lat_all"]), fmt_lat(hb["lat_all"]))
    hmm, hbm = hm["motion"], hb["motion"]
    row("every camera in motion: CPU %", f"{hmm['cpu']:.0f} (alarms on {hmm['alarms']} of {n_main})",
        f"{hbm['cpu']:.0f} (alarms on {hbm['alarms']} of {n_big})")
    row("  GUI (main) thread CPU %", f"{hmm['gui_cpu']:.0f}", f"{hbm['gui_cpu']:.0f}")
    row("  frames read", frames_total(hmm), frames_total(hbm))
    row("  per camera min/med/max", frames_per_camera(hmm), frames_per_camera(hbm))
    row("  frames processed", published_line(hmm), published_line(hbm))
    row("  VmRSS MB (max)", f"{hmm['rss_max']:.0f}", f"{hbm['rss_max']:.0f}")
    row("RSS MB after the alarms", f"{hm['after_rss']:.0f}", f"{hb['after_rss']:.0f}")
    row("SIGTERM to exit, s", f"{hm['stop_sec']:.1f}", f"{hb['stop_sec']:.1f}")
    print("\n".join(rows))

    if "gui" in results:
        g = results["gui"]
        print()
        print(f"Window under Xvfb, {n_main} cameras in a {grid[0]}x{grid[1]} grid (1280x1024), same run:")
        print(f"  GUI (main) thread CPU % {g['gui_cpu']:.0f} vs headless {hm['gui_cpu']:.0f}")
        print(f"  program CPU % {g['cpu']:.0f} ({' '.join(f'{c:.0f}' for c in g['cpu_all'])}) vs headless "
              f"{hm['cpu']:.0f} -> painting adds {g['cpu'] - hm['cpu']:.0f} points "
              f"({g['cpu'] / max(1e-9, hm['cpu']):.2f}x)")
        print(f"  VmRSS {g['rss']:.0f} MB, threads {g['threads']}; frames read {frames_line(g)}")
        print(f"  frames processed (program's count) {published_line(g)}")
        print(f"  window picture: {g['shot']}")

    mem = results["mem"]
    print()
    print("Memory per camera (program restarted per count, VmRSS after warm-up):")
    print("  cameras: " + "  ".join(f"{n}={r:.0f} MB" for n, r, _ in mem))
    xs = [n for n, _, _ in mem]
    ys = [r for _, r, _ in mem]
    if len(xs) >= 2:
        mx, my = statistics.mean(xs), statistics.mean(ys)
        slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
        verdict = "within" if slope <= 15 else "ABOVE"
        print(f"  least-squares slope: {slope:.1f} MB per added camera ({verdict} the 15 MB goal); "
              f"base {my - slope * mx:.0f} MB")
    print()
    print("Notes: frames read = frames the servers wrote in the window (a server that cannot write "
          "skips the frame, so nominal minus sent is what a slow reader lost); frames processed = the "
          "program's published-frame count (QUORVEX_FRAME_RATE_LOG, written once a second, so both "
          "ends of the window are up to 1 s early). Alert latency = scene switch "
          f"to the arrival of \"{ALERT.format('<t>')}\" on the program's output.")
    print(f"Logs and pictures: {out}  (total {time.monotonic() - started:.0f} s)")


if __name__ == "__main__":
    main()
