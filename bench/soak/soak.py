#!/usr/bin/python3
"""Soak run of the headless program: 4 MJPEG fixture cameras, motion on and off, stream drops,
the mail server away for a while, resource samples every 10 s, one SIGTERM at the end, and a
verdict table. Driven by run_soak.sh; see there for the usage. Not part of ctest.

Everything the run makes stays in --out: program.log (the program's merged output, its event
log with a time stamp per line), samples.csv, schedule.txt (what was done when), events.log,
mail/ (the SMTP fixture's messages), rec/ (recordings and snapshots), home/ (the program's own
XDG folders).
"""
import argparse
import datetime
import json
import os
import random
import re
import signal
import statistics
import struct
import subprocess
import sys
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PY = "/usr/bin/python3"  # the fixtures need the system's PIL and aiosmtpd
CAMERAS = 4
SAMPLE_S = 10
# The program waits up to 30 s per camera for its timers at shutdown and then ends at once with
# exit code 1 (ProgramCore's busy-wait limit); in-flight alert sends get 3 s. A clean shutdown is
# therefore expected well inside 30 s; past CAMERAS * 30 s + 30 s the run kills it.
SHUTDOWN_LIMIT_S = 30.0
RECONNECT_LIMIT_S = 30.0  # the reconnection tick runs every 10 s
# Growth limits, median of the last window against the median of the warm-up window.
RSS_GROWTH_PCT = 10.0
RSS_GROWTH_FLOOR_MB = 8.0
FDS_GROWTH = 4
THREADS_GROWTH = 2
TICKS = os.sysconf("SC_CLK_TCK")

STARTED = []  # every process this run started, ended at the end


def log_event(out, text):
    stamp = datetime.datetime.now().strftime("%H:%M:%S")
    line = f"{stamp} {text}"
    print(line, flush=True)
    with open(os.path.join(out, "events.log"), "a") as f:
        f.write(line + "\n")


def start_fixture(args, logpath):
    """Starts a fixture that prints "PORT <n>" once it listens; its output is appended to
    logpath (a restarted fixture shares the log: only the new part counts)."""
    f = open(logpath, "ab")
    before = f.tell()
    p = subprocess.Popen(args, stdout=f, stderr=subprocess.STDOUT, stdin=subprocess.PIPE)
    STARTED.append(p)
    for _ in range(150):
        with open(logpath, "rb") as r:
            r.seek(before)
            m = re.findall(rb"^PORT (\d+)", r.read(), re.M)
        if m:
            return p, int(m[-1])
        if p.poll() is not None:
            break
        time.sleep(0.1)
    raise RuntimeError(f"fixture did not start: {' '.join(args)}: {open(logpath).read()[-2000:]}")


def stop_process(p, timeout=10):
    if p.poll() is None:
        p.terminate()
        try:
            p.wait(timeout)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def http_get(url, timeout=3):
    try:
        with urllib.request.urlopen(url, timeout=timeout) as r:
            return r.read()
    except Exception:
        return None


def control(port, query):
    return http_get(f"http://127.0.0.1:{port}/control?{query}") == b"ok"


def stream_status(port):
    body = http_get(f"http://127.0.0.1:{port}/status")
    try:
        return json.loads(body) if body else None
    except ValueError:
        return None


# ------------------------------------------------------------------ schedule

def make_schedule(rng, total_s, smoke):
    """(time, kind, camera, detail) events, sorted. Times are seconds from the program's start."""
    ev = []
    # Motion: box for a while, then a still picture longer than the minimum delay between alerts
    # (1 min), so every box phase raises a new alarm, a new recording and a new e-mail. Cameras
    # start at different offsets so that their alert e-mails rarely meet (the shared mailer skips
    # a send silently while another one is in progress).
    for cam in range(CAMERAS):
        t = 15 + cam * 17 + rng.uniform(0, 10)
        while t < total_s - 30:
            box = rng.uniform(25, 35)
            ev.append((t, "scene", cam, "box"))
            ev.append((min(t + box, total_s - 30), "scene", cam, "static"))
            t += box + rng.uniform(42, 55)
    # The last 20 s: motion everywhere, so recordings are in progress when SIGTERM comes.
    for cam in range(CAMERAS):
        ev.append((total_s - 20, "scene", cam, "box"))
    # Drops: 20-90 s each, every few minutes (smoke: 8-20 s, one or two per camera); none in the
    # last 3 minutes (smoke: 60 s), so every reconnection is seen before the end.
    last_drop_end = total_s - (60 if smoke else 180)
    for cam in range(CAMERAS):
        t = (40 if smoke else 120) + rng.uniform(0, 60 if smoke else 120)
        while True:
            length = rng.uniform(8, 20) if smoke else rng.uniform(20, 90)
            if t + length > last_drop_end:
                break
            ev.append((t, "drop", cam, f"{length:.0f}"))
            ev.append((t + length, "undrop", cam, ""))
            t += length + (rng.uniform(60, 100) if smoke else rng.uniform(120, 300))
    # The mail server away once: 5 min (smoke: 60 s), in the middle of the run.
    outage = 60 if smoke else 300
    start = rng.uniform(total_s * 0.35, total_s * 0.5)
    ev.append((start, "mail_down", -1, f"{outage}"))
    ev.append((start + outage, "mail_up", -1, ""))
    ev.sort(key=lambda e: (e[0], e[1]))
    return ev


# ------------------------------------------------------------------ sampling

def sample(pid):
    try:
        status = open(f"/proc/{pid}/status").read()
        stat = open(f"/proc/{pid}/stat").read()
        fds = len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return None
    rss = int(re.search(r"^VmRSS:\s+(\d+)", status, re.M).group(1))
    threads = int(re.search(r"^Threads:\s+(\d+)", status, re.M).group(1))
    fields = stat[stat.rindex(")") + 2:].split()
    cpu = (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime
    return rss, fds, threads, cpu


# ------------------------------------------------------------------ checks

LOG_LINE = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) (.*)$")


def read_log(path):
    lines = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            m = LOG_LINE.match(raw.rstrip("\n"))
            if m:
                t = datetime.datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S").timestamp()
                lines.append((t, m.group(2)))
    return lines


def riff_check(path):
    """(sealed, detail, index): a complete RIFF with a movi list, an idx1 index whose video
    entries match the frame counts of the headers (avih and the stream's strh length). index is
    (video entries, empty entries); an empty entry repeats the previous frame and decodes to
    nothing, so a player shows (entries - empty) pictures."""
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        head = f.read(12)
        if len(head) < 12 or head[:4] != b"RIFF" or head[8:12] != b"AVI ":
            return False, "no RIFF AVI header", None
        riff_size = struct.unpack("<I", head[4:8])[0]
        if riff_size + 8 > size:
            return False, f"RIFF size {riff_size + 8} beyond the file ({size})", None
        first = f.read(min(size, 8192))
        i = first.find(b"avih")
        total = struct.unpack("<I", first[i + 24:i + 28])[0] if 0 <= i and i + 28 <= len(first) else -1
        j = first.find(b"strh")
        length = struct.unpack("<I", first[j + 40:j + 44])[0] if 0 <= j and j + 44 <= len(first) else -1
        pos, end, idx, movi = 12, riff_size + 8, None, False
        while pos + 8 <= end:
            f.seek(pos)
            cid, csz = struct.unpack("<4sI", f.read(8))
            if cid == b"LIST":
                movi = movi or f.read(4) == b"movi"
            elif cid == b"idx1":
                idx = f.read(min(csz, 64 << 20))
            pos += 8 + csz + (csz & 1)
        if not movi:
            return False, "no movi list", None
        if not idx:
            return False, "no idx1 index", None
        entries = [struct.unpack("<4sIII", idx[k:k + 16]) for k in range(0, len(idx) - 15, 16)]
        video = [e for e in entries if e[0][2:] in (b"dc", b"db")]
        empty = sum(1 for e in video if e[3] == 0)
        if not video or total != len(video) or length != len(video):
            return False, f"index has {len(video)} frames, avih {total}, strh {length}", (len(video), empty)
    return True, "", (len(video), empty)


def check_avi(path):
    problems = []
    sealed, detail, index = riff_check(path)
    if not sealed:
        problems.append("unsealed: " + detail)
    pr = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                         "-show_entries", "format=duration:stream=nb_read_frames", "-of", "json", path],
                        capture_output=True, text=True, timeout=300)
    duration, decoded = -1.0, -1
    try:
        j = json.loads(pr.stdout)
        duration = float(j.get("format", {}).get("duration", -1))
        decoded = int(j["streams"][0].get("nb_read_frames", -1))
    except (ValueError, KeyError, IndexError):
        problems.append("ffprobe: " + (pr.stderr.strip()[:200] or "no answer"))
    if duration <= 0:
        problems.append(f"duration {duration}")
    dec = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"],
                         capture_output=True, text=True, timeout=600)
    if dec.returncode != 0 or dec.stderr.strip():
        problems.append("decode errors: " + dec.stderr.strip().replace("\n", " | ")[:300])
    if sealed and decoded >= 0 and index[0] - index[1] != decoded:
        problems.append(f"index has {index[0] - index[1]} pictures, {decoded} decoded")
    return problems, duration, decoded


def median_in(rows, col, lo, hi):
    vals = [r[col] for r in rows if lo <= r[0] < hi]
    return statistics.median(vals) if vals else None


def match_alerts(log, mails, sigterm_at):
    """Alert e-mails triggered (log "ALARM on camera X: Sending email to A") against mails the
    fixture received (its body names the camera) and failures in the log ("ERROR: Could not
    send email to A"). Each camera's mails go to its alerts in order; failures (which name only
    the recipient) go to the latest open alert at most 30 s (failures: 60 s) before them: a
    send starts 2.3 s after its alert and sends never overlap (an alert that finds the mailer
    busy waits its turn). What is left is explained only by a send still in flight when SIGTERM
    came (shutdown abandons it); anything else is a lost alert."""
    alerts = []  # [time, camera, outcome]
    failures = []
    for t, text in log:
        m = re.match(r"ALARM on camera (.+?): Sending email to ", text)
        if m:
            alerts.append([t, m.group(1), None])
        elif text.startswith("ERROR: Could not send email to "):
            failures.append((t, text))
    by_cam = {}
    for a in alerts:
        by_cam.setdefault(a[1], []).append(a)
    unexpected_mails = 0
    for mt, cam in sorted(mails):
        cands = [a for a in by_cam.get(cam, []) if a[2] is None and a[0] <= mt + 1 and mt - a[0] <= 30]
        if cands:
            cands[-1][2] = "sent"
        else:
            unexpected_mails += 1
    unmatched_failures = 0
    for ft, _ in failures:
        cands = [a for a in alerts if a[2] is None and a[0] <= ft + 1 and ft - a[0] <= 60]
        if cands:
            max(cands, key=lambda a: a[0])[2] = "failed"
        else:
            unmatched_failures += 1
    for a in alerts:
        if a[2] is not None:
            continue
        if sigterm_at is not None and a[0] >= sigterm_at - 15:
            a[2] = "in flight at SIGTERM"
        else:
            a[2] = "UNEXPLAINED"
    return alerts, failures, unexpected_mails, unmatched_failures


def read_mails(maildir):
    mails = []
    for name in sorted(os.listdir(maildir)):
        if not name.endswith(".json"):
            continue
        path = os.path.join(maildir, name)
        try:
            j = json.load(open(path))
        except ValueError:
            continue
        text = " ".join(p.get("text", "") for p in j.get("parts", []))
        m = re.search(r"detected by camera (\S+)", text)
        mails.append((os.path.getmtime(path), m.group(1) if m else "?"))
    return mails


# ------------------------------------------------------------------ the run

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--minutes", type=float, default=60)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    total_s = args.minutes * 60
    smoke = args.minutes < 15
    out = os.path.abspath(args.out)
    build = os.path.abspath(args.build)
    program = os.path.join(build, "quorvex")
    cams_tool = os.path.join(build, "bench/common/qv_bench_cams")
    for exe in (program, cams_tool):
        if not os.access(exe, os.X_OK):
            sys.exit(f"{exe} is missing: build quorvex and qv_bench_cams first")
    if os.path.exists(out) and os.listdir(out):
        sys.exit(f"{out} is not empty")
    for d in ("home/data/Quorvex", "home/config", "rec", "mail", "fixtures"):
        os.makedirs(os.path.join(out, d), exist_ok=True)
    rng = random.Random(args.seed)
    schedule = make_schedule(rng, total_s, smoke)
    with open(os.path.join(out, "schedule.txt"), "w") as f:
        for e in schedule:
            f.write(f"{e[0]:8.1f} {e[1]:10} cam{e[2] + 1 if e[2] >= 0 else '-'} {e[3]}\n")

    # Fixtures: 4 cameras at 640x480, 10 fps, and the mail server.
    streams = []
    for cam in range(CAMERAS):
        _, port = start_fixture([PY, os.path.join(ROOT, "tests/fixtures/stream_server.py"), "--size", "640x480",
                                 "--fps", "10", "--scene", "static"], os.path.join(out, f"fixtures/stream{cam + 1}.log"))
        streams.append(port)
    smtp_cmd = [PY, os.path.join(ROOT, "tests/fixtures/alerts/smtp_server.py"), "--mode", "plain",
                "--outdir", os.path.join(out, "mail")]
    smtp_log = os.path.join(out, "fixtures/smtp.log")
    smtp, smtp_port = start_fixture(smtp_cmd, smtp_log)
    smtp_cmd += ["--port", str(smtp_port)]  # every later start on the same port

    data_dir = os.path.join(out, "home/data/Quorvex")
    cams_file = os.path.join(out, "soak.cams")
    subprocess.run([cams_tool, "--out", cams_file, "--ports", ",".join(map(str, streams)), "--columns", "2",
                    "--rows", "2", "--record", "--snapshots", "--email-to", "owner@example.test",
                    "--smtp-port", str(smtp_port), "--output-folder", os.path.join(out, "rec"),
                    "--data-dir", data_dir, "--min-delay", "1"], check=True, stdout=subprocess.DEVNULL)

    env = dict(os.environ)
    env.update(HOME=os.path.join(out, "home"), XDG_DATA_HOME=os.path.join(out, "home/data"),
               XDG_CONFIG_HOME=os.path.join(out, "home/config"), QT_QPA_PLATFORM="offscreen")
    plog = open(os.path.join(out, "program.log"), "wb")
    prog = subprocess.Popen([program, cams_file, "--headless"], stdout=plog, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, env=env)
    STARTED.append(prog)
    t0 = time.monotonic()
    log_event(out, f"program pid {prog.pid}; streams {streams}; smtp {smtp_port}; {args.minutes:g} min, seed {args.seed}")

    samples = []  # (t, rss_kb, fds, threads, cpu_s, quiet)
    csv = open(os.path.join(out, "samples.csv"), "w")
    csv.write("t_s,rss_kb,fds,threads,cpu_s,cpu_pct,quiet\n")
    drops = []  # [camera, start wall time, end wall time, connections at end, reconnected wall time]
    outage = []  # wall times of mail down / up
    next_sample = 0.0
    pending = list(schedule)
    died = None
    while True:
        now = time.monotonic() - t0
        if prog.poll() is not None:
            died = prog.returncode
            log_event(out, f"program ended by itself with code {died}")
            break
        while pending and pending[0][0] <= now:
            t, kind, cam, detail = pending.pop(0)
            if kind == "scene":
                control(streams[cam], f"scene={detail}")
            elif kind == "drop":
                control(streams[cam], "fault=drop")
                drops.append([cam, time.time(), None, None, None])
                log_event(out, f"cam{cam + 1} dropped for {detail} s")
            elif kind == "undrop":
                st = stream_status(streams[cam])
                control(streams[cam], "fault=none")
                d = [d for d in drops if d[0] == cam and d[2] is None][-1]
                d[2], d[3] = time.time(), (st or {}).get("connections", 0)
                log_event(out, f"cam{cam + 1} back")
            elif kind == "mail_down":
                stop_process(smtp)
                outage.append(time.time())
                log_event(out, f"mail server stopped for {detail} s")
            elif kind == "mail_up":
                for _ in range(20):
                    try:
                        smtp, _ = start_fixture(smtp_cmd, smtp_log)
                        break
                    except RuntimeError:
                        time.sleep(1)
                outage.append(time.time())
                up = smtp.poll() is None
                log_event(out, f"mail server back on port {smtp_port}" if up else "mail server did NOT come back")
        # A camera is back when its fixture sees a new stream connection after the drop ended.
        for d in drops:
            if d[2] is not None and d[4] is None:
                st = stream_status(streams[d[0]])
                if st and st.get("connections", 0) > d[3]:
                    d[4] = time.time()
        if now >= next_sample:
            s = sample(prog.pid)
            # Quiet: every camera streaming for 5 s at least. A dropped camera holds a socket
            # and a thread less, so the flat checks compare quiet samples only.
            quiet = int(all(d[4] is not None and time.time() - d[4] > 5 for d in drops))
            if s:
                pct = 0.0
                if samples:
                    pct = 100.0 * (s[3] - samples[-1][4]) / max(0.001, now - samples[-1][0])
                samples.append((now, *s, quiet))
                csv.write(f"{now:.1f},{s[0]},{s[1]},{s[2]},{s[3]:.2f},{pct:.1f},{quiet}\n")
                csv.flush()
            next_sample += SAMPLE_S
        if now >= total_s:
            break
        time.sleep(0.5)

    # One SIGTERM only: a second one ends the program at once by design.
    sigterm_wall = time.time()
    exit_s, exit_code, killed = None, died, False
    if died is None:
        prog.send_signal(signal.SIGTERM)
        t_sig = time.monotonic()
        try:
            exit_code = prog.wait(CAMERAS * 30 + 30)
        except subprocess.TimeoutExpired:
            prog.kill()
            exit_code = prog.wait()
            killed = True
        exit_s = time.monotonic() - t_sig
        log_event(out, f"SIGTERM: ended after {exit_s:.1f} s with code {exit_code}{' (killed)' if killed else ''}")
    plog.close()

    # The CPU floor: plain ffmpeg decoding the same 4 streams for a while, for comparison.
    floor_s = 20 if smoke else 60
    for port in streams:
        control(port, "fault=none&scene=box")
    floor_procs = [subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-f", "mjpeg", "-r", "10", "-i",
                                     f"http://127.0.0.1:{port}/video.mjpg", "-t", str(floor_s), "-f", "null", "-"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for port in streams]
    floor_cpu = 0.0
    for p in floor_procs:
        _, _, ru = os.wait4(p.pid, 0)
        floor_cpu += ru.ru_utime + ru.ru_stime
    stop_process(smtp)
    for p in STARTED:
        stop_process(p)

    # ---------------------------------------------------------------- verdict
    rows = []

    def verdict(name, ok, detail):
        rows.append((name, "PASS" if ok is True else ("FAIL" if ok is False else ok), detail))

    # Resources: warm-up = minutes 5-15 of 60, last = the last 10 (scaled to the run's length).
    # Warm-up: minutes 5-15 of an hour; a short run (start-up takes about 2 minutes) uses 30-50 %
    # of its length. Only quiet samples (no camera dropped or reconnecting), unless a window has
    # fewer than 3.
    warm = (total_s * 5 / 60, total_s * 15 / 60) if total_s >= 1800 else (total_s * 0.3, total_s * 0.5)
    last = (total_s * 50 / 60, total_s + 1)
    quiet_rows = [r for r in samples if r[5]]
    enough = all(sum(1 for r in quiet_rows if lo <= r[0] < hi) >= 3 for lo, hi in (warm, last))
    flat_rows = quiet_rows if enough else samples
    for name, col, limit in (("RSS", 1, None), ("open fds", 2, FDS_GROWTH), ("threads", 3, THREADS_GROWTH)):
        a, b = median_in(flat_rows, col, *warm), median_in(flat_rows, col, *last)
        peak = max((r[col] for r in samples), default=None)
        if a is None or b is None:
            verdict(f"{name} flat", False, "too few samples")
            continue
        if col == 1:
            allowed = max(a * RSS_GROWTH_PCT / 100, RSS_GROWTH_FLOOR_MB * 1024)
            verdict(f"{name} flat", b - a <= allowed,
                    f"median {a / 1024:.1f} MB (min {warm[0] / 60:.1f}-{warm[1] / 60:.1f}) -> {b / 1024:.1f} MB "
                    f"(last {(total_s - last[0]) / 60:.1f} min; {'quiet samples' if enough else 'all samples'}), "
                    f"peak {peak / 1024:.1f} MB; allowed "
                    f"+{RSS_GROWTH_PCT:g}% or +{RSS_GROWTH_FLOOR_MB:g} MB")
        else:
            verdict(f"{name} flat", b - a <= limit, f"median {a:g} -> {b:g}, peak {peak}; allowed +{limit}"
                    f"{'' if enough else ' (all samples: too few quiet ones)'}")
    if len(samples) >= 2:
        cpu_total = samples[-1][4] - samples[0][4]
        span = samples[-1][0] - samples[0][0]
        pcts = [100 * (samples[i][4] - samples[i - 1][4]) / (samples[i][0] - samples[i - 1][0]) for i in range(1, len(samples))]
        verdict("CPU (info)", "INFO",
                f"program {100 * cpu_total / span:.0f}% of a core on average (p90 {sorted(pcts)[int(0.9 * len(pcts))]:.0f}%); "
                f"floor, plain ffmpeg decoding the 4 streams: {100 * floor_cpu / floor_s:.0f}%")

    if died is not None:
        verdict("SIGTERM shutdown", False, f"the program ended by itself before the end, code {died}")
    else:
        busy = "stay busy" in open(os.path.join(out, "program.log"), errors="replace").read()
        verdict("SIGTERM shutdown", (not killed) and exit_code == 0 and exit_s <= SHUTDOWN_LIMIT_S and not busy,
                f"{exit_s:.1f} s, exit code {exit_code}{', killed' if killed else ''}"
                f"{', timers stayed busy' if busy else ''}; limit {SHUTDOWN_LIMIT_S:g} s (busy-wait per camera)")

    avis = sorted(os.path.join(dp, n) for dp, _, fs in os.walk(os.path.join(out, "rec")) for n in fs if n.lower().endswith(".avi"))
    jpgs = sum(1 for dp, _, fs in os.walk(os.path.join(out, "rec")) for n in fs if n.lower().endswith(".jpg"))
    bad, total_dur = [], 0.0
    for p in avis:
        problems, dur, _ = check_avi(p)
        total_dur += max(0.0, dur)
        if problems:
            bad.append(f"{os.path.basename(p)}: {'; '.join(problems)}")
    verdict("recordings playable+sealed", bool(avis) and not bad,
            f"{len(avis)} AVI ({total_dur:.0f} s in all), {len(bad)} bad; {jpgs} snapshots")
    with open(os.path.join(out, "recordings.txt"), "w") as f:
        f.write("\n".join(bad) + "\n")

    log = read_log(os.path.join(out, "program.log"))
    mails = read_mails(os.path.join(out, "mail"))
    alerts, failures, unexpected, stray_failures = match_alerts(log, mails, sigterm_wall)
    counts = {}
    for a in alerts:
        counts[a[2]] = counts.get(a[2], 0) + 1
    in_outage = sum(1 for t, _ in failures if len(outage) == 2 and outage[0] - 1 <= t <= outage[1] + 15)
    after = sum(1 for mt, _ in mails if len(outage) == 2 and mt > outage[1])
    detail = (f"{len(alerts)} triggered: " + ", ".join(f"{v} {k}" for k, v in sorted(counts.items())) +
              f"; {len(mails)} mails received, {len(failures)} failures logged ({in_outage} in the outage), "
              f"{after} mails after the server came back; {unexpected} mails and {stray_failures} failures without an alert")
    ok = (bool(alerts) and counts.get("UNEXPLAINED", 0) == 0 and unexpected == 0 and stray_failures == 0
          and (not outage or after > 0))
    verdict("alerts sent or logged", ok, detail)
    with open(os.path.join(out, "alerts.txt"), "w") as f:
        for a in alerts:
            f.write(f"{datetime.datetime.fromtimestamp(a[0]):%H:%M:%S} {a[1]} {a[2]}\n")

    # Reconnection, seen twice: the program's log says "Connected successfully! <camera>" after
    # the drop ended, and the fixture sees a new stream connection; both within the limit. At the
    # end no camera's last "Device is lost" line is left without a later "Connected successfully!".
    late, worst_log, worst_fix = [], 0.0, 0.0
    for d in drops:
        if d[2] is None:
            continue
        title = f"Cam{d[0] + 1:02d}"
        back = min((t for t, x in log if x == f"Connected successfully! {title}" and t >= int(d[2]) - 1), default=None)
        took_log = None if back is None else max(0.0, back - d[2])
        took_fix = None if d[4] is None else d[4] - d[2]
        worst_log = max(worst_log, took_log or 0.0)
        worst_fix = max(worst_fix, took_fix or 0.0)
        if took_log is None or took_fix is None or max(took_log, took_fix) > RECONNECT_LIMIT_S:
            late.append(f"{title} back at {datetime.datetime.fromtimestamp(d[2]):%H:%M:%S}: log "
                        f"{'never' if took_log is None else f'{took_log:.0f} s'}, fixture "
                        f"{'never' if took_fix is None else f'{took_fix:.0f} s'}")
    left_lost = []
    lost_lines = sum(1 for _, t in log if t.startswith("CONNECTION ERROR: Device is lost"))
    for cam in range(CAMERAS):
        title = f"Cam{cam + 1:02d}"
        last_lost = max((t for t, x in log if x.startswith("CONNECTION ERROR: Device is lost") and x.rstrip("!").endswith(title)), default=None)
        last_ok = max((t for t, x in log if x == f"Connected successfully! {title}"), default=None)
        if last_lost is not None and (last_ok is None or last_ok < last_lost):
            left_lost.append(title)
    verdict("cameras reconnected", not late and not left_lost and bool(drops),
            f"{len(drops)} drops; slowest back after {worst_log:.0f} s by the log, {worst_fix:.0f} s by the fixture "
            f"(limit {RECONNECT_LIMIT_S:g} s); {lost_lines} 'Device is lost' lines; left lost at the end: "
            f"{', '.join(left_lost) or 'none'}" + (f"; late: {'; '.join(late)}" if late else ""))

    errors = {}
    for _, text in log:
        if text.startswith("ERROR") or "CONNECTION ERROR" in text:
            key = re.sub(r"\d+", "N", text.split(". ")[0])[:70]
            errors[key] = errors.get(key, 0) + 1

    print()
    print(f"== soak verdict: {args.minutes:g} min, seed {args.seed}, 4 cameras 640x480 10 fps; out {out}")
    w = max(len(r[0]) for r in rows)
    for name, res, det in rows:
        print(f"{name:<{w}}  {res:<4}  {det}")
    print("log error lines: " + ("; ".join(f"{v}x {k}" for k, v in sorted(errors.items())) or "none"))
    if bad:
        print("bad recordings (recordings.txt):")
        for b in bad[:10]:
            print("  " + b)
    failed = any(r[1] == "FAIL" for r in rows)
    print("OVERALL: " + ("FAIL" if failed else "PASS"))
    return 1 if failed else 0


def end_all(*_):
    for p in STARTED:
        try:
            stop_process(p, 5)
        except Exception:
            pass
    sys.exit(130)


if __name__ == "__main__":
    signal.signal(signal.SIGINT, end_all)
    signal.signal(signal.SIGTERM, end_all)
    try:
        sys.exit(main())
    finally:
        for p in STARTED:
            try:
                stop_process(p, 5)
            except Exception:
                pass
