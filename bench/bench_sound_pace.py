#!/usr/bin/env python3
"""The sound's pace on the real binary: `tessarin` on the folder that
make-game-folder writes, on the real clock, its sound through SDL's disk
driver into /dev/null (which takes the queue at about a real device's
rate), stopped (SIGSTOP) for a second in the middle, as a busy machine or
a laptop's lid stops it.

  bench_sound_pace.py TESSARIN MAKE_GAME_FOLDER PROBE

PROBE, preloaded, notes what SDL's queue held before each block and the
bytes queued. One line each:

  sound pace: queued before the stop: mean M ms, largest L ms
  sound pace: queued from 1 s after the stop: mean M ms, largest L ms
  sound pace: gaps G (the queue found empty while the game ran), dropped blocks D (A in the second after the stop)
  sound pace: the device took F frames a second (P % of 44100)
  sound pace: resampling ratio from R1 to R2 (out frames over the game's, each second)

TESSARIN_PACE_SECONDS sets the run's length (40 s), the stop falls at
its middle.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SECONDS = float(os.environ.get("TESSARIN_PACE_SECONDS", "40"))
STOP = 1.0
RATE = 44100
# The game's sound per frame, on the average: 17024 ticks of 1193182 Hz.
FRAME_SAMPLES = 17024 * 44100 / 1193182


def ms(byte_count):
    return byte_count / 4 / RATE * 1000


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    tessarin, make_folder, probe = (os.path.abspath(a) for a in sys.argv[1:])
    work = tempfile.mkdtemp(prefix="tessarin-pace-")
    try:
        folder = os.path.join(work, "game")
        subprocess.run([make_folder, folder], check=True, stdout=subprocess.DEVNULL)
        log = os.path.join(work, "pace.log")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TESSARIN_FAST")}
        env.update({"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": os.devnull,
                    "TESSARIN_SEED": "1", "LD_PRELOAD": probe, "TESSARIN_PACE_LOG": log, "HOME": work,
                    "XDG_DATA_HOME": work, "TMPDIR": work})
        proc = subprocess.Popen([tessarin, folder], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        start = time.monotonic()
        stop_at = SECONDS / 2
        time.sleep(stop_at)
        proc.send_signal(signal.SIGSTOP)
        stopped = time.monotonic()
        time.sleep(STOP)
        # Taken before the signal: the program's first block may come before
        # this script runs again.
        resumed = time.monotonic()
        proc.send_signal(signal.SIGCONT)
        time.sleep(max(0.0, SECONDS - (resumed - start)))
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        report(read(log), stopped, resumed)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def read(path):
    """The blocks: (time, queued before, bytes queued or None when dropped)."""
    blocks = []
    with open(path) as f:
        for line in f:
            kind, at, value = line.split()
            if kind == "Q":
                blocks.append([float(at), int(value), None])
            elif blocks:
                # The first block's lead of silence and the block itself.
                blocks[-1][2] = (blocks[-1][2] or 0) + int(value)
    return blocks


def report(blocks, stopped, resumed):
    if not blocks:
        sys.exit("sound pace: the run queued no sound")
    # The probe's clock is the same monotonic clock as this script's.
    first = blocks[0][0]
    returned = next((b[0] for b in blocks if b[0] >= resumed), resumed)
    before = [b for b in blocks if first + 1 <= b[0] < stopped]
    after = [b for b in blocks if b[0] >= returned + 1]
    for name, part in (("before the stop", before), ("from 1 s after the stop", after)):
        levels = [b[1] for b in part]
        if levels:
            print("sound pace: queued %s: mean %.1f ms, largest %.1f ms" %
                  (name, ms(sum(levels) / len(levels)), ms(max(levels))))
    steady = [b for b in blocks if b[0] >= first + 1 and not returned <= b[0] < returned + 1]
    gaps = sum(1 for b in steady if b[1] == 0)
    dropped = sum(1 for b in steady if b[2] is None)
    dropped_after = sum(1 for b in blocks if returned <= b[0] < returned + 1 and b[2] is None)
    print("sound pace: gaps %d (the queue found empty while the game ran), dropped blocks %d (%d in the "
          "second after the stop)" % (gaps, dropped, dropped_after))
    # What the device took between two looks at the queue, outside the stop.
    taken = seconds = 0.0
    for a, b in zip(steady, steady[1:]):
        if b[0] - a[0] < 0.1:
            taken += (a[1] + (a[2] or 0) - b[1]) / 4
            seconds += b[0] - a[0]
    if seconds > 0:
        print("sound pace: the device took %.0f frames a second (%+.2f %% of 44100)" %
              (taken / seconds, (taken / seconds / RATE - 1) * 100))
    ratios = []
    window = []
    for b in steady:
        window.append(b)
        if b[0] - window[0][0] >= 1.0:
            if all(w[2] is not None for w in window):
                ratios.append(sum(w[2] for w in window) / 4 / (FRAME_SAMPLES * len(window)))
            window = []
    if ratios:
        print("sound pace: resampling ratio from %.5f to %.5f (out frames over the game's, each second)" %
              (min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
