#!/usr/bin/env python3
"""The real binary at a player's pace: `tessarin` on the folder that
make-game-folder writes, driven by the whole-game key script, held in each
state the player waits in, measured there.

  bench_binary.py TESSARIN MAKE_GAME_FOLDER [MODE ...] [--windows WINDOWS_TESSARIN]

MODE: real (real clock, dummy video), fast (TESSARIN_FAST, dummy video),
real-window and fast-window (a window under Xvfb); all four by default.
One line a state:

  pacing: binary MODE STATE F frames/s, P% of a processor

--windows: each mode (fast alone by default) runs the Windows program under
Wine as well, the same way (its own prefix and one wine server, as the
whole-game test runs it), with lines "pacing: wine MODE ...", then the
ratio of its frames a second to the Linux binary's, a state's and all the
states' together (their frames over their seconds):

  pacing: wine/binary MODE STATE R, of processor time Q
  pacing: wine/binary MODE all F frames/s, W frames/s, R; of processor time F' frames/s, W' frames/s, Q

(the frames over the process's processor time too: a loaded machine's
other work changes the first figures, not these).

TESSARIN_BENCH_CPU=N runs every program (and the wine server) on that one
processor (taskset -c N).

The share of a processor is the process's user and system time over the
wall time between two frames the run dumps a byte at (TESSARIN_PEEK), read
from /proc/PID/stat as the lines arrive. TESSARIN_BENCH_SECONDS sets the
real clock's window (4 s); TESSARIN_BENCH_SHOTS=DIR keeps a screenshot of
each state, taken a few frames into its window, in DIR/MODE-N/ (N: 0 the
main run, 1 the duel's disk prompt, 2 the battle's). The window modes'
Xvfb takes the first free display from :91 on; TESSARIN_BENCH_DISPLAY=:N
chooses it, so that two benches on one machine do not share one.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "whole_game"))
import whole_game_test as whole  # noqa: E402  (the script's reader)

SECONDS = float(os.environ.get("TESSARIN_BENCH_SECONDS", "4"))
FAST_HOLD = 6000     # frames a fast run holds a state for
TICKS = os.sysconf("SC_CLK_TCK")
MARK = "0:0:1"       # the byte a window's start and end dump

# The states, by the script's frame at which each is on (see
# tests/whole_game/script.txt). `hold`: the script's later entries wait,
# so that the state lasts the window; otherwise the window lies inside the
# state as the script plays it (at most `length` frames).
MAIN = [
    dict(state="title_show", at=300, length=1400),
    dict(state="title_text_page", at=1950, hold=True),
    dict(state="title_start_menu", at=2060, hold=True),
    dict(state="box_waiting", at=2920, hold=True),
    dict(state="home_menu", at=3645, hold=True),
    dict(state="in_game_menu", at=3647, menu=True),
    dict(state="duel_bout", at=3795, hold=True),
    dict(state="battle", at=6000, length=1400),
    dict(state="province_map", at=9010, hold=True),
    dict(state="strategic_map", at=9210, hold=True),
    dict(state="melee_play", at=9890, hold=True),
    dict(state="melee_pause", at=9891, hold=True, key="3920", end=True),
]
# The prompts for the game's disk come when its file is gone at a fight's
# end: the file is taken away in the state before, and the run ends in the
# prompt.
DUEL_PROMPT = [
    dict(state="duel_bout", at=3795, hold=True, quiet=True, remove="DISK.A"),
    dict(state="duel_disk_prompt", at=4840, hold=True, end=True),
]
BATTLE_PROMPT = [
    dict(state="battle", at=6000, length=1400, quiet=True, remove="REALM.EXE"),
    dict(state="battle_prompt", at=8050, hold=True, end=True),
]


class Plan:
    """The script with its holds: every entry at or after a held frame
    waits as long as the hold; the windows' frames in the run's own count."""

    def __init__(self, states, fast):
        script = whole.Script(os.path.join(ROOT, "tests", "whole_game", "script.txt"))
        hold = FAST_HOLD if fast else int(SECONDS * 70)
        self.windows = []
        shifts = []   # (frame, frames held)
        shift = 0
        for s in states:
            start = s["at"] + shift
            if s.get("menu"):
                frames = 2
                shifts.append((s["at"], frames))
            elif s.get("hold"):
                frames = hold
                shifts.append((s["at"], frames))
            else:
                frames = s["length"] if fast else min(s["length"], hold)
            shift += frames if (s.get("hold") or s.get("menu")) else 0
            self.windows.append(dict(s, start=start, end=start + frames))

        def moved(frame):
            return frame + sum(n for at, n in shifts if frame >= at)

        last = self.windows[-1]
        self.end = last["end"] + 1
        keys = [(moved(f), w) for f, w in script.keys]
        scans = [(moved(f), c) for f, c in script.scans]
        taps = []
        for w in self.windows:
            if w.get("key"):
                # The key that makes the state, in the frame the window opens.
                keys.append((w["start"] - 1, w["key"]))
            if w.get("menu"):
                # F4 in the frame after the window opens and after the menu's
                # own presents; the frames stand still in between.
                menu_presents = int(SECONDS * 70)
                taps += ["%d:F4" % (w["start"] + 1), "%d:F4" % (w["start"] + 1 + menu_presents)]
                w["end"] = w["start"] + 2
                w["presents"] = menu_presents
        keys = sorted(k for k in keys if k[0] < self.end)
        scans = sorted(s for s in scans if s[0] < self.end)
        marks = sorted({w["start"] for w in self.windows} | {w["end"] for w in self.windows})
        self.env = {
            "TESSARIN_SEED": whole.SEED,
            "TESSARIN_FRAMES": str(self.end),
            "TESSARIN_KEYS": ",".join("%d:%s" % k for k in keys),
            "TESSARIN_SCANS": " ".join("%d:%s" % s for s in scans),
            "TESSARIN_PEEK": " ".join("%d:%s" % (f, MARK) for f in marks),
        }
        if taps:
            self.env["TESSARIN_TAPS"] = " ".join(taps)
        self.env["TESSARIN_SHOTS"] = ",".join(str(w["start"] + 5) for w in self.windows if not w.get("menu"))


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])   # utime, stime


def start_xvfb():
    if not shutil.which("Xvfb"):
        return None, None
    chosen = os.environ.get("TESSARIN_BENCH_DISPLAY")
    if chosen:
        try:
            numbers = [int(chosen[1:] if chosen.startswith(":") else chosen)]
        except ValueError:
            sys.exit("bench_binary.py: TESSARIN_BENCH_DISPLAY=%s is no display (:N)" % chosen)
    else:
        numbers = range(91, 120)
    for number in numbers:
        if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
            if chosen:
                print("pacing: binary: display :%d is taken" % number)
            continue
        proc = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(50):
            # A server that ended lost the display to another one started
            # at the same time: its socket is not ours.
            if proc.poll() is not None:
                break
            if os.path.exists("/tmp/.X11-unix/X%d" % number):
                return proc, ":%d" % number
            time.sleep(0.1)
        proc.kill()
    return None, None


class Run:
    """One run of the binary and its windows, measured as the marks come."""

    def __init__(self, tessarin, folder, work, states, mode, display):
        self.plan = Plan(states, mode.startswith("fast"))
        self.folder = folder
        env = dict(os.environ)
        env.update(self.plan.env)
        env["SDL_AUDIODRIVER"] = "dummy"
        # A display only where the mode has its own.
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"):
            env.pop(name, None)
        if mode.endswith("window"):
            env["SDL_VIDEODRIVER"] = "x11"
            env["DISPLAY"] = display
        else:
            env["SDL_VIDEODRIVER"] = "dummy"
        if mode.startswith("fast"):
            env["TESSARIN_FAST"] = "1"
        else:
            env.pop("TESSARIN_FAST", None)
        self.mode = mode
        self.binary = "wine" if whole.windows(tessarin) else "binary"
        shots = os.environ.get("TESSARIN_BENCH_SHOTS")
        if shots:
            cwd = os.path.join(os.path.abspath(shots), os.path.basename(os.path.dirname(folder)))
            os.makedirs(cwd, exist_ok=True)
        else:
            env.pop("TESSARIN_SHOTS")
            cwd = work
        self.proc = subprocess.Popen(PIN + whole.command(tessarin, env) + [folder], cwd=cwd, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace",
                                     bufsize=1)
        self.marks = {}
        self.errors = []

    def follow(self):
        by_start = {w["start"]: w for w in self.plan.windows}
        for line in self.proc.stderr:
            if line.startswith("peek "):
                frame = int(line.split()[1])
                try:
                    self.marks[frame] = (time.monotonic(), cpu_ticks(self.proc.pid))
                except OSError:
                    continue
                w = by_start.get(frame)
                if w and w.get("remove"):
                    os.remove(os.path.join(self.folder, w["remove"]))
            elif not line.startswith("tessarin: random seed"):
                self.errors.append(line.rstrip())
        self.code = self.proc.wait()

    def lines(self):
        out = []
        self.rates = {}
        for w in self.plan.windows:
            if w.get("quiet"):
                continue
            a, b = self.marks.get(w["start"]), self.marks.get(w["end"])
            if not a or not b or b[0] <= a[0]:
                out.append("pacing: %s %s %s not reached (exit %d)" % (self.binary, self.mode, w["state"],
                                                                        self.code))
                continue
            seconds = b[0] - a[0]
            frames = w.get("presents", w["end"] - w["start"])
            share = 100.0 * (b[1] - a[1]) / TICKS / seconds
            # The menu's frames keep the real clock's pace in every mode.
            if not w.get("menu"):
                self.rates[w["state"]] = (frames, seconds, (b[1] - a[1]) / TICKS)
            out.append("pacing: %s %s %s %.1f frames/s, %.1f%% of a processor" %
                       (self.binary, self.mode, w["state"], frames / seconds, share))
        return out


def measure(tessarin, maker, work, mode, display, rates=None):
    """The three runs of a mode: side by side on the real clock (each takes
    a few per cent of a processor), one after another on the fast one.
    rates, where given, gets each state's frames and seconds."""
    runs, threads = [], []
    for i, states in enumerate((MAIN, DUEL_PROMPT, BATTLE_PROMPT)):
        folder = os.path.join(work, "%s-%s-%d" % (mode, os.path.basename(tessarin), i), "game")
        subprocess.run([maker, folder], check=True)
        run = Run(tessarin, folder, work, states, mode, display)
        runs.append(run)
        if mode.startswith("fast"):
            run.follow()
        else:
            threads.append(threading.Thread(target=run.follow))
            threads[-1].start()
    for t in threads:
        t.join()
    lines = []
    for r in runs:
        lines += r.lines()
        if rates is not None:
            rates.update(r.rates)
        bad = [l for l in r.errors if l.strip()]
        if bad:
            lines.append("pacing: %s %s: %s" % (r.binary, mode, "; ".join(bad[:3])))
    return lines


def ratios(mode, linux, wine):
    """The Windows program's frames a second over the Linux binary's, in
    each state both reached and in all of them together; and the same of
    the frames a second of processor time, which other work on a loaded
    processor does not change."""
    both = [s for s in linux if s in wine]
    lines = []
    for s in both:
        wall = (wine[s][0] / wine[s][1]) / (linux[s][0] / linux[s][1])
        used = (wine[s][0] / wine[s][2]) / (linux[s][0] / linux[s][2]) if wine[s][2] and linux[s][2] else 0
        lines.append("pacing: wine/binary %s %s %.2f, of processor time %.2f" % (mode, s, wall, used))
    if both:
        wall = [sum(r[s][0] for s in both) / sum(r[s][1] for s in both) for r in (linux, wine)]
        used = [sum(r[s][0] for s in both) / max(sum(r[s][2] for s in both), 1 / TICKS) for r in (linux, wine)]
        lines.append("pacing: wine/binary %s all %.1f frames/s, %.1f frames/s, %.2f; of processor time "
                     "%.1f frames/s, %.1f frames/s, %.2f" %
                     (mode, wall[0], wall[1], wall[1] / wall[0], used[0], used[1], used[1] / used[0]))
    return lines


# The command's head that holds a run to one processor (TESSARIN_BENCH_CPU).
PIN = []


def main():
    args = sys.argv[1:]
    windows_exe = None
    if "--windows" in args:
        at = args.index("--windows")
        if at + 1 >= len(args):
            sys.exit("bench_binary.py: --windows needs the Windows program")
        windows_exe = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    cpu = os.environ.get("TESSARIN_BENCH_CPU")
    if cpu:
        PIN[:] = ["taskset", "-c", cpu]
        whole.Wine.PIN = PIN
    tessarin, maker = os.path.abspath(args[0]), os.path.abspath(args[1])
    modes = args[2:] or (["fast"] if windows_exe else ["real", "real-window", "fast", "fast-window"])
    work = tempfile.mkdtemp(prefix="tessarin-bench-")
    xvfb, display = None, None
    try:
        if any(m.endswith("window") for m in modes):
            xvfb, display = start_xvfb()
        for mode in [m for m in modes if m.endswith("window") and not display]:
            print("pacing: binary %s skipped (no Xvfb)" % mode)
        modes = [m for m in modes if display or not m.endswith("window")]
        # The real clock's modes side by side too; the fast ones alone.
        real = [m for m in modes if m.startswith("real")]
        results, rates = {}, {m: {} for m in modes}
        threads = [threading.Thread(target=lambda m=m: results.__setitem__(
            m, measure(tessarin, maker, work, m, display, rates[m]))) for m in real]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for m in modes:
            if m not in results:
                results[m] = measure(tessarin, maker, work, m, display, rates[m])
            print("\n".join(results[m]), flush=True)
        # The Windows program after the Linux binary, one mode at a time.
        for m in modes if windows_exe else []:
            wine = {}
            print("\n".join(measure(windows_exe, maker, work, m, display, wine)), flush=True)
            print("\n".join(ratios(m, rates[m], wine)), flush=True)
    finally:
        whole.Wine.stop()
        if xvfb:
            xvfb.kill()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
