#!/usr/bin/env python3
"""The whole game through the real binary on the kit's synthetic folder.

Runs `tessarin` headless (SDL's dummy drivers, TESSARIN_FAST, a fixed seed)
with the key script of script.txt, then checks the exit, standard error,
the values the fights hand back, a few screenshots, the sound recording and
the saved games' file.

  whole_game_test.py TESSARIN MAKE_GAME_FOLDER full
  whole_game_test.py TESSARIN MAKE_GAME_FOLDER card LETTER   (/AI, /AT, /AN)
  whole_game_test.py TESSARIN MAKE_GAME_FOLDER card R FAKE_MT32   (the tests' libmt32emu)
  whole_game_test.py TESSARIN MAKE_GAME_FOLDER soak FRAMES
  whole_game_test.py TESSARIN MAKE_GAME_FOLDER damaged   (a fight's file damaged)
  whole_game_test.py TESSARIN MAKE_GAME_FOLDER compare WINDOWS_TESSARIN [FAKE_MT32 FAKE_MT32_DLL]
  whole_game_test.py WINDOWS_TESSARIN MAKE_GAME_FOLDER box   (on the DISPLAY given)
  whole_game_test.py TESSARIN MAKE_GAME_FOLDER window   (on the DISPLAY given)

A TESSARIN ending in .exe is the Windows program, run under Wine (a prefix
of its own in the cache, TESSARIN_WINDOWS_CACHE or ~/.cache/tessarin-windows,
under one wine server held for the script's runs). compare runs the full
script and each card's title on both binaries and compares their ends and
the bytes of what they wrote; box shows the failing start's box on a
desktop and ends it with Return; window opens the game's window there,
reads the title's picture in it from the X server and closes it.

TESSARIN_REGENERATE_REFERENCES=1 writes the screenshots' references anew;
TESSARIN_SOAK_FRAMES=N runs the soak for N frames instead: ctest's soak is
bounded, the full one (60000) runs on demand.
"""
import array
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = "1"
failures = []


# What the checks are of: the binary and the run a comparison is at.
context = []


def check(ok, what):
    if not ok:
        what = ": ".join(context + [what])
        failures.append(what)
        print("FAILED: " + what)
    return ok


def word(data, at):
    return struct.unpack_from("<H", data, at)[0]


# ---- The key script ------------------------------------------------------

class Script:
    def __init__(self, path, last_frame=None):
        self.keys, self.scans, self.shots, self.peeks = [], [], {}, {}
        self.end = None
        for raw in open(path):
            line = raw.split("#")[0].split()
            if not line:
                continue
            if line[0] == "end":
                self.end = int(line[1])
            elif line[0] == "every":
                first, last, step = int(line[1]), int(line[2]), int(line[3])
                for f in range(first, last + 1, step):
                    if line[4] == "key":
                        self.keys.append((f, line[5]))
                    else:  # the duel: close in, then the attack held
                        self.scans += [(f, "+48"), (f + 60, "-48"), (f + 61, "+1c"), (f + 299, "-1c")]
            elif line[1] == "key":
                self.keys.append((int(line[0]), line[2]))
            elif line[1] == "scan":
                self.scans.append((int(line[0]), line[2]))
            elif line[1] == "shot":
                self.shots[int(line[0])] = line[2]
            elif line[1] == "peek":
                self.peeks[line[3]] = (int(line[0]), line[2])
        if last_frame is not None:
            self.end = last_frame
        self.keys.sort()
        self.scans.sort()

    def environment(self):
        def upto(entries):
            return [e for e in entries if e[0] < self.end]
        keys = ",".join("%d:%s" % e for e in upto(self.keys))
        scans = " ".join("%d:%s" % e for e in upto(self.scans))
        shots = ",".join(str(f) for f in sorted(self.shots) if f < self.end)
        peeks = " ".join("%d:%s" % (f, where) for f, where in self.peeks.values() if f < self.end)
        return {"TESSARIN_KEYS": keys, "TESSARIN_SCANS": scans, "TESSARIN_SHOTS": shots,
                "TESSARIN_PEEK": peeks, "TESSARIN_FRAMES": str(self.end)}


# No run gets a display unless a test gives it one.
DISPLAY_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")


def windows(tessarin):
    return tessarin.lower().endswith(".exe")


class Wine:
    """The Windows program's runs under Wine: one prefix of the script's own
    in the cache (made once), one wine server held from the first run to the
    end, so that each run does not pay Wine's start, and ended then."""
    CACHE = os.environ.get("TESSARIN_WINDOWS_CACHE", os.path.join(os.path.expanduser("~"), ".cache",
                                                                 "tessarin-windows"))
    # Neither Mono nor Gecko: the program needs neither, and Wine would ask.
    ENV = {"WINEPREFIX": os.path.join(CACHE, "wine-whole"), "WINEDEBUG": "-all",
           "WINEDLLOVERRIDES": "mscoree,mshtml="}
    display = None   # the X display the held server's runs have, or None
    held = False
    # The command's head the server starts under (a bench holds it to its
    # programs' processor).
    PIN = []

    @classmethod
    def environment(cls, env):
        env.update(cls.ENV)
        # A name Wine hands over as the program's wide arguments: UTF-8 whatever the caller's locale.
        env["LC_ALL"] = "C.UTF-8"
        return env

    @classmethod
    def start(cls, display=None):
        if cls.held and cls.display == display:
            return
        cls.stop()
        # The server keeps its socket's folder in TMPDIR: one of its own,
        # which goes with the server.
        cls.ENV["TMPDIR"] = tempfile.mkdtemp(prefix="tessarin-wine-")
        env = cls.environment({n: v for n, v in os.environ.items() if n not in DISPLAY_VARIABLES})
        if display:
            env["DISPLAY"] = display
        prefix = cls.ENV["WINEPREFIX"]
        made = os.path.join(prefix, ".tessarin-made")
        if not os.path.exists(made):
            print("wine: making the prefix %s (once)" % prefix, flush=True)
            shutil.rmtree(prefix, ignore_errors=True)
            os.makedirs(os.path.dirname(prefix), exist_ok=True)
            quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            if subprocess.run(["wineboot", "-i"], **quiet).returncode != 0 or \
                    subprocess.run(["wineserver", "-w"], **quiet).returncode != 0:
                sys.exit("wine: wineboot could not make the prefix %s" % prefix)
            os.makedirs(prefix, exist_ok=True)
            open(made, "w").close()
        subprocess.run(cls.PIN + ["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.held, cls.display = True, display

    @classmethod
    def stop(cls):
        if cls.held:
            env = cls.environment(dict(os.environ))
            for flag in ("-k", "-w"):
                subprocess.run(["wineserver", flag], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if "TMPDIR" in cls.ENV:
            shutil.rmtree(cls.ENV.pop("TMPDIR"), ignore_errors=True)
        cls.held, cls.display = False, None


def windows_path(path):
    """A Unix path as Windows names it under Wine: on its drive Z:, with backslashes."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def command(tessarin, env):
    """The command line that runs the program, and env made fit for it."""
    if not windows(tessarin):
        return [tessarin]
    Wine.start(env.get("DISPLAY"))
    Wine.environment(env)
    return ["wine", tessarin]


def run(tessarin, folder, work, env_extra, args=()):
    env = {name: value for name, value in os.environ.items() if name not in DISPLAY_VARIABLES}
    env.update({"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy", "TESSARIN_FAST": "1",
                "TESSARIN_SEED": SEED, "TESSARIN_WAV": os.path.join(work, "game.wav")})
    env.update(env_extra)
    proc = subprocess.run(command(tessarin, env) + [GIVEN_AS.get(folder, folder)] + list(args), cwd=work, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          errors="replace")
    if RUNS is not None:
        RUNS.append((proc.returncode, proc.stderr))
    return proc.returncode, proc.stderr


# A folder the program is given in another form than its path here (a
# comparison's variants); and while a comparison runs, every run's exit and
# standard error, in order.
GIVEN_AS = {}
RUNS = None


def error_lines(stderr):
    """Lines that tell of a fault: the fatal path, a program's error line,
    the sanitizers' reports."""
    bad = []
    for line in stderr.splitlines():
        if line.startswith("peek ") or line.startswith("tessarin: random seed"):
            continue
        if re.match(r"(recode|realm|overture|duel|battle|melee|tessarin): ", line) or \
                "runtime error" in line or "Sanitizer" in line:
            bad.append(line)
    return bad


def peeks(stderr, script):
    by_place = {}
    for line in stderr.splitlines():
        m = re.match(r"peek (\d+) ([0-9A-Fa-f]+):([0-9A-Fa-f]+) (.*)", line)
        if m:
            by_place[(int(m.group(1)), m.group(2).lower(), int(m.group(3), 16))] = \
                bytes(int(b, 16) for b in m.group(4).split())
    out = {}
    for name, (frame, where) in script.peeks.items():
        seg, off, _ = where.split(":")
        out[name] = by_place.get((frame, seg.lower(), int(off, 16)))
    return out


# ---- Screenshots ---------------------------------------------------------

def read_ppm(path):
    data = open(path, "rb").read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    return int(m.group(1)), int(m.group(2)), data[m.end():]


def pixel(image, x, y):
    w, _, px = image
    return tuple(px[3 * (y * w + x):3 * (y * w + x) + 3])


BLACK = (0, 0, 0)


def most_common_share(image):
    counts = {}
    for x in range(0, 320, 4):
        for y in range(0, 200, 4):
            counts[pixel(image, x, y)] = counts.get(pixel(image, x, y), 0) + 1
    return max(counts.values()) / sum(counts.values())


def box_frame_at(image, x0, y0, x1):
    """A scroll's frame: its top edge from x0 to x1 in one colour that is
    not the black around it."""
    edge = {pixel(image, x, y0) for x in range(x0, x1 + 1)}
    return len(edge) == 1 and BLACK not in edge and pixel(image, x0 - 2, y0) == BLACK


# The folder's layout (tests/support/whole_game_folder.h): every province
# map is open ground with the seat the walk starts on at strip 10, row 10
# (pixel 160, 100) and east of it the road, drawn as a band over x 176 to
# 239, y 90 to 119; province p's block on the Strategic Map spans x 40c + 1
# to 40c + 38, y 33r + 2 to 33r + 29 (c, r its column and row of 8 by 6).
SEAT_PIXEL = (160, 100)
ROAD_BAND = (176, 90, 239, 119)
WALKER = (18, 14)


def block(p):
    c, r = (p - 1) % 8, (p - 1) // 8
    return 40 * c + 1, 33 * r + 2, 40 * c + 38, 33 * r + 29


def province_map_rule(im):
    # The field in one colour round the band, the band in another, the
    # walker on the seat in neither.
    field = pixel(im, 5, 5)
    x0, y0, x1, y1 = ROAD_BAND
    band = {pixel(im, x, y) for x in range(x0 + 2, x1 - 1, 6) for y in range(y0 + 2, y1 - 1, 5)}
    around = {pixel(im, x, y) for x, y in ((x0 - 20, y0), (x1 + 4, y1), (x0, y0 - 4), (x1, y1 + 4), (300, 190))}
    walker = pixel(im, SEAT_PIXEL[0] + WALKER[0] // 2, SEAT_PIXEL[1] + WALKER[1] // 2)
    return around == {field} and len(band) == 1 and field not in band and walker not in band | {field}


# Set from the owners' table peeked with the screenshot.
OWNERS = []


def strategic_map_rule(im):
    # Provinces clear of the panel and the portrait (rows 2 to 5, and in row
    # 2 from column 2): each block one colour, the same owner's blocks the
    # same colour and different owners' different; the gaps between the
    # blocks are the map's background (the bottom right corner).
    background = pixel(im, 319, 199)
    colour_of = {}
    for p in range(17, 49):
        if p in (17, 18):
            continue
        x0, y0, x1, y1 = block(p)
        inside = {pixel(im, x, y) for x in (x0, (x0 + x1) // 2, x1) for y in (y0, (y0 + y1) // 2, y1)}
        if len(inside) != 1 or background in inside or pixel(im, x0 - 1, (y0 + y1) // 2) != background:
            return False
        colour_of[p] = inside.pop()
    owners = {p: OWNERS[p] for p in colour_of}
    return all((owners[p] == owners[q]) == (colour_of[p] == colour_of[q]) for p in colour_of for q in colour_of) \
        and len(set(owners.values())) > 1


def colours(im):
    return {pixel(im, x, y) for x in range(0, 320, 2) for y in range(0, 200, 2)}


# The screenshots read so far, by name.
SHOT_IMAGES = {}


def melee_rule(im):
    return most_common_share(im) > 0.3 and len(colours(im)) >= 6 and \
        not colours(im) & colours(SHOT_IMAGES["province_map"])


# What each screenshot must show, and a check of it that does not come from
# the reference.
SHOT_RULES = {
    "text_page": ("the text page: its four corner tiles in one colour on black",
                  lambda im: len({pixel(im, 5, 5), pixel(im, 314, 5), pixel(im, 5, 194),
                                  pixel(im, 314, 194)}) == 1 and pixel(im, 5, 5) != BLACK),
    "first_box": ("the strategic game's first box: its frame where its style puts it (x 60 to 259, y 40)",
                  lambda im: box_frame_at(im, 60, 40, 259)),
    "duel": ("the duel: the backdrop's floor (one colour below row 140) under the two fighters",
             lambda im: len({pixel(im, x, y) for x in range(0, 320, 7) for y in range(145, 200, 5)}) == 1),
    "battle": ("the battle field: the grass over most of the field and units on it",
               lambda im: most_common_share(im) > 0.6),
    "province_map": ("the home province's map: the field, the road's band where the folder puts it, the walker "
                     "on the seat", province_map_rule),
    "strategic_map": ("the Strategic Map: the provinces' blocks in their owners' colours (the owners' table "
                      "peeked with it) on the map's background", strategic_map_rule),
    "melee": ("the melee's view of the building: its floor over a large share of the screen, walls and figures on "
              "it, in the melee's palette: none of the province map's colours", melee_rule),
    "restored": ("the home menu after the restore: its frame where its style puts it",
                 lambda im: box_frame_at(im, 60, 40, 259)),
}


def check_shot(work, name):
    path = os.path.join(work, "%s.ppm" % SHOTS_BY_NAME[name])
    if not check(os.path.exists(path), "screenshot %s was written" % name):
        return
    image = read_ppm(path)
    SHOT_IMAGES[name] = image
    reference = os.path.join(HERE, "reference", name + ".ppm")
    if os.environ.get("TESSARIN_REGENERATE_REFERENCES") == "1":
        os.makedirs(os.path.dirname(reference), exist_ok=True)
        shutil.copyfile(path, reference)
    elif check(os.path.exists(reference), "the reference of %s exists" % name):
        check(read_ppm(reference) == image, "screenshot %s equals its reference" % name)
    if name in SHOT_RULES:
        sentence, rule = SHOT_RULES[name]
        check(rule(image), "screenshot %s: %s" % (name, sentence))


SHOTS_BY_NAME = {}


# ---- Sound ---------------------------------------------------------------

def level(wav, start=0, length=0):
    """The peak and the RMS amplitude (of full scale) of a stretch, -1 for
    what sox did not say."""
    trim = ["trim", str(start), str(length)] if length else []
    out = subprocess.run(["sox", wav, "-n"] + trim + ["stat"],
                         stderr=subprocess.PIPE, text=True).stderr
    found = [re.search(what + r"\s+amplitude:\s+([0-9][0-9.e+-]*)", out) for what in ("Maximum", "RMS")]
    return tuple(float(m.group(1)) if m else -1.0 for m in found)


def sounding_seconds(wav, start, length):
    """How long a stretch sounds: its 10 ms pieces (of the first channel)
    whose peak passes 1% of full scale."""
    with wave.open(wav) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        w.setpos(min(int(start * rate), w.getnframes()))
        samples = array.array("h", w.readframes(int(length * rate)))
    if sys.byteorder == "big":
        samples.byteswap()
    samples = samples[::channels]
    piece = rate // 100
    loud = sum(1 for i in range(0, len(samples), piece) if max(map(abs, samples[i:i + piece])) > 328)
    return loud / 100


def midi_notes(path):
    """The notes a recording starts, as Debian's mido (the system Python's)
    reads the file: (seconds, channel 0-15, note) of each note-on with a
    velocity; None where mido cannot read it."""
    code = ("import mido, sys\n"
            "at = 0\n"
            "for m in mido.MidiFile(sys.argv[1]):\n"
            "    at += m.time\n"
            "    if m.type == 'note_on' and m.velocity:\n"
            "        print(at, m.channel, m.note)\n")
    out = subprocess.run(["/usr/bin/python3", "-c", code, path], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    return [(float(at), int(channel), int(note)) for at, channel, note in
            (line.split() for line in out.stdout.splitlines())]


# ---- The runs ------------------------------------------------------------

def full(tessarin, folder, work):
    script = Script(os.path.join(HERE, "script.txt"))
    SHOTS_BY_NAME.update({name: frame for frame, name in script.shots.items()})
    code, stderr = run(tessarin, folder, work, script.environment())
    check(code == 0, "exit 0 (was %d)" % code)
    bad = error_lines(stderr)
    check(not bad, "no recode, program error or sanitizer line: %s" % bad[:5])
    p = peeks(stderr, script)
    for name, value in p.items():
        if name != "after_quit":
            check(value is not None, "peek %s was dumped" % name)
    check(p["after_quit"] is None, "Alt+Q ended the game before the frame limit")
    if failures:
        return
    for menu in ("home_menu", "home_menu_2", "home_menu_3", "home_menu_4"):
        check(word(p[menu], 0) == 1, "%s: the home menu (style 1) is up" % menu)

    # The duel (its results: +76 won, +78 lost, +84 wounded, +98 withdrew,
    # each 1 or 0, and exactly one of the three outcomes).
    d = p["duel_results"]
    won, lost, wounded, withdrew = word(d, 0), word(d, 2), word(d, 8), word(d, 22)
    check((won, lost, withdrew) == (1, 0, 0), "the duel was won: %s" % ((won, lost, withdrew),))
    check(wounded in (0, 1), "the duel's wounded word is 1 or 0")
    check(word(p["after_duel"], 0) == 235, "the strategic game told the won training duel (235)")

    # The battle: training hands over the player's troops to both sides; it
    # ends won, not withdrawn (the player's side stands, the enemy's has no
    # unit left); the losses are the troops handed over less what the men
    # still standing make, so each side lost at most what it brought, and
    # the beaten side something.
    armies = p["battle_armies"]
    own, rival = word(armies, 0), word(armies, 2)
    check(own > 0 and own == rival, "training armies of the player's troops: %d, %d" % (own, rival))
    b = p["battle_results"]
    won, lost, withdrew = word(b, 0), word(b, 2), word(b, 22)
    rival_lost, own_lost = word(b, 10), word(b, 12)
    check((won, lost, withdrew) == (1, 0, 0), "the battle was won: %s" % ((won, lost, withdrew),))
    check(0 < rival_lost <= rival, "the enemy lost some of its %d troops (%d)" % (rival, rival_lost))
    check(own_lost <= own, "the player lost at most his %d troops (%d)" % (own, own_lost))
    check(word(p["after_battle"], 0) == 151, "the strategic game told the won training battle (151)")

    # The travel: the travel menu (style 9), the walk starting on the seat,
    # the Strategic Map's owners (the player, 0, on his province).
    check(word(p["travel_menu"], 0) == 9, "the travel menu (style 9) is up")
    check((word(p["hero_on_seat"], 0), word(p["hero_on_seat"], 2)) == SEAT_PIXEL, "the walk starts on the seat")
    OWNERS[:] = list(p["owners"])
    player_before = p["player_before_road"]
    check(OWNERS[word(player_before, 10)] == 0, "the player holds his province on the Strategic Map")
    check(word(p["road_offer"], 0) == 271, "the road's ground offers its melee (message 270 + kind 1)")
    check_melee(p)
    check((word(p["hero_back"], 0) + 9) // 16 == SEAT_PIXEL[0] // 16, "the hero is back on the seat's strip")
    # The strategic game's rule for the road melee withdrawn from: the
    # withdrawal costs 32 honor (travel mode 0), the fight not won 4
    # swordsmanship.
    after = p["player_saved"]
    check(word(after, 14) == (word(player_before, 14) - 32) & 0xFFFF,
          "the withdrawal cost 32 honor (%d, %d)" % (word(player_before, 14), word(after, 14)))
    check(word(after, 18) == (word(player_before, 18) - 4) & 0xFFFF, "the lost melee cost 4 swordsmanship")

    # The save and the restore.
    save = os.path.join(folder, "GAMES.SAV")
    data = open(save, "rb").read() if os.path.exists(save) else b""
    check(len(data) == 6 * 1275, "GAMES.SAV holds six 1275-byte slots (%d bytes)" % len(data))
    check(p["player_saved"] == p["player_restored"], "the player's record is the one saved")
    check(p["player_saved"] in data[:1275], "the player's record is in the first slot")

    for name in SHOTS_BY_NAME:
        check_shot(work, name)

    # Sound where music plays: the title's show from its start, the battle's
    # music from its opening (frame 5110, 70 frames a second).
    wav = os.path.join(work, "game.wav")
    for what, start in (("the title's show", 0), ("the battle's opening", 5110 / 70)):
        loud = level(wav, start, 10)[1]
        check(loud > 0.01, "%s plays (RMS %.5f)" % (what, loud))


def melee_hand_back(state):
    """The results the melee writes at its end, from its state: won, lost,
    pursuit, wounded, gone, withdrew (H+76, 78, 82, 84, 86, 98), the
    objective word (H+42), the floor word (H+120) and the sound setting
    (H+784)."""
    lost, won_flag, block = state["melee_flags"][0], state["melee_flags"][2], state["melee_flags"][3]
    # Mission 21 is won once nobody else stands; the flag as the ending left
    # it otherwise.
    won = 1 if won_flag or not any(state["melee_active"][1:]) else 0
    objective = 1 if state["melee_objective"][0] else 0
    # A building without floors (kind other than 1) always leaves pursuit.
    assert state["melee_building"][0] != 1, "the folder's melee building has no floors"
    pursuit = 0 if objective else 1
    counts = state["melee_floor_counts"]
    floor = 1 if counts[state["melee_floor"][0]] == 0 else sum(counts) & 0xFFFF
    withdrew = 1 if (lost, won, objective) == (0, 0, 0) and pursuit and not block else 0
    return {"won": won, "lost": 1 if lost else 0, "pursuit": pursuit, "wounded": 1 if state["melee_wounds"][0] else 0,
            "gone": state["melee_out"][0], "withdrew": withdrew, "objective": objective, "floor": floor,
            "sound": state["melee_sound"][0]}


def check_melee(p):
    check(p["melee_mission"][0] == 21, "the road's melee is mission 21 (%d)" % p["melee_mission"][0])
    r = p["melee_results"]
    got = {"won": word(r, 0), "lost": word(r, 2), "pursuit": word(r, 6), "wounded": word(r, 8), "gone": word(r, 10),
           "withdrew": word(r, 22), "objective": word(p["melee_objective_word"], 0),
           "floor": word(p["melee_floor_word"], 0), "sound": word(p["melee_sound_word"], 0)}
    want = melee_hand_back(p)
    check(got == want, "the melee's results follow its rule: %s, the rule gives %s" % (got, want))
    # The hero walked out: withdrawn, the others still standing.
    check((got["withdrew"], got["won"], got["lost"]) == (1, 0, 0), "the hero withdrew from the melee")
    check(word(p["after_melee"], 0) == 58, "the strategic game told the withdrawal (58)")


# Each card's tune (A4, C5, E5) plays in the title's first 4000 frames:
# 1.02 s of sound on the speaker, 1.12 s on the Tandy (its show's and its
# page's overlap); without a card every sample is 0.
TITLE_SECONDS = 4000 / 70
TUNE_SECONDS = (0.5, 3.0)
SILENCE_PEAK = 0.0001
# The MT-32's tune on its first record's channel (1), in the title.
MT32_TUNE = [(1, 69), (1, 72), (1, 76)]
MT32_FALLBACK = ["tessarin: no MT-32 emulation (libmt32emu was not found)", "tessarin: the AdLib's sound instead"]


def card(tessarin, folder, work, letter, fake_mt32=None, fallback=True):
    # The title and the duel, to the duel's result in the strategic game.
    script = Script(os.path.join(HERE, "script.txt"), last_frame=4900)
    env = script.environment()
    allowed = []
    if letter == "R":
        if fallback:
            mt32_fallback(tessarin, folder, work)
        # The tests' libmt32emu in the library path, ROM files it takes.
        lib, roms = os.path.join(work, "lib"), os.path.join(work, "roms")
        os.makedirs(lib)
        os.makedirs(roms)
        # Under the name the program looks for on its system.
        name = "libmt32emu.dll" if windows(tessarin) else "libmt32emu.so.2"
        os.symlink(os.path.abspath(fake_mt32), os.path.join(lib, name))
        for kind in ("control", "pcm"):
            with open(os.path.join(roms, kind + ".rom"), "w") as rom:
                rom.write(kind + " mt32_1_07\n")
        if windows(tessarin):
            # Wine's own addition to the program's PATH, where Windows looks for a library.
            env["WINEPATH"] = windows_path(lib)
        else:
            path = os.environ.get("LD_LIBRARY_PATH")
            env["LD_LIBRARY_PATH"] = lib + (":" + path if path else "")
        env.update({"TESSARIN_MT32ROMS": roms, "TESSARIN_MIDI": os.path.join(work, "game.mid")})
        allowed = ["tessarin: the MT-32 (mt32_1_07) from " + roms, "tessarin: the MT-32's display: 1989 KESTRUNE FAKE"]
    code, stderr = run(tessarin, folder, work, env, ["/A" + letter])
    check(code == 0, "/A%s: exit 0 (was %d)" % (letter, code))
    lines = stderr.splitlines()
    bad = [l for l in error_lines(stderr) if l not in allowed]
    check(not bad, "/A%s: no recode, program error or sanitizer line: %s" % (letter, bad[:5]))
    p = peeks(stderr, script)
    d = p["duel_results"]
    check(d is not None and word(d, 0) == 1, "/A%s: the duel was won" % letter)

    wav = os.path.join(work, "game.wav")
    if letter == "R":
        check(allowed[0] in lines, "/AR: the MT-32 opened on the fake library's ROMs")
        notes = midi_notes(env["TESSARIN_MIDI"])
        title = [(channel, note) for at, channel, note in notes or [] if at < TITLE_SECONDS]
        check(title == MT32_TUNE, "/AR: the MIDI recording holds the tune in the title: %s" % title)
        print("/AR: notes %s in the title" % title)
    elif letter == "N":
        peak = level(wav)[0]
        check(0 <= peak < SILENCE_PEAK, "/AN: the recording is silent (peak %.6f)" % peak)
        print("/AN: peak %.6f" % peak)
    else:
        seconds = sounding_seconds(wav, 0, TITLE_SECONDS)
        check(TUNE_SECONDS[0] <= seconds <= TUNE_SECONDS[1],
              "/A%s: the title's tune plays about a second (%.2f s of sound)" % (letter, seconds))
        print("/A%s: %.2f s of sound in the title" % (letter, seconds))


def mt32_fallback(tessarin, folder, work):
    # Without libmt32emu the MT-32 says why, then the AdLib plays: its tune
    # in the title's show (RMS 0.043 over the first 10 seconds).
    script = Script(os.path.join(HERE, "script.txt"), last_frame=700)
    code, stderr = run(tessarin, folder, work, script.environment(), ["/AR"])
    lines = stderr.splitlines()
    check(code == 0, "/AR without libmt32emu: exit 0 (was %d)" % code)
    check(all(l in lines for l in MT32_FALLBACK), "/AR without libmt32emu: the line why the AdLib plays")
    bad = [l for l in error_lines(stderr) if l not in MT32_FALLBACK]
    check(not bad, "/AR without libmt32emu: no recode, program error or sanitizer line: %s" % bad[:5])
    loud = level(os.path.join(work, "game.wav"))[1]
    check(loud > 0.01, "/AR without libmt32emu: the AdLib's tune plays (RMS %.5f)" % loud)


# The soak's watch: every 50 frames the hand-over's word that is 1 while a
# fight runs (+44), its withdrawal word (+98), the word naming the fight the
# strategic game left for (its DS:15774 in the image it parks at 1C72h:4
# while the fight runs) and the battle's unit records 1 to 24 (DS:24170 of
# the battle's data segment 3109h, 64 bytes each).
SOAK_STEP = 50
FIGHT_KINDS = {1: "duel", 2: "battle", 3: "melee"}
UNITS = "3109:5E6A"
UNIT_RECORDS, UNIT_SIZE = 24, 64
WATCH = (("1942:002C", 2), ("1942:0062", 2), ("1C72:3DA2", 2), (UNITS, UNIT_RECORDS * UNIT_SIZE))
# A battle in which no unit has moved (state, men, facing, position) for
# this long stands still for good: the battle's rules halt units that have
# no enemy within their feelers' charge reach, and nothing but an order
# moves them again. The soak then withdraws, as a player would.
STANDSTILL = 2000
WITHDRAW_KEY = "1372"  # r
# No fight of the soak's keys lasts this long: the duel's and the battle's
# ends come within a few thousand frames, a standstill's withdrawal within
# STANDSTILL frames more.
LONGEST_FIGHT = 12000


class Watch:
    def __init__(self, stderr):
        self.words = {where: {} for where, _ in WATCH}
        for line in stderr.splitlines():
            m = re.match(r"peek (\d+) ([0-9A-F]{4}:[0-9A-F]{4}) (.*)", line)
            if m and m.group(2) in self.words:
                self.words[m.group(2)][int(m.group(1))] = bytes(int(b, 16) for b in m.group(3).split())

    def word(self, where, frame):
        data = self.words[where].get(frame)
        return word(data, 0) if data else None

    def last(self):
        return max(self.words["1942:002C"], default=0)

    def fights(self):
        """The fights the watch saw: (the first frame it saw the fight run,
        the first it saw it over or None while it still ran, its kind)."""
        out, begun = [], None
        for frame in sorted(self.words["1942:002C"]):
            active = self.word("1942:002C", frame)
            if active == 1 and begun is None:
                begun = frame
            elif active == 0 and begun is not None:
                out.append((begun, frame, self.kind(begun)))
                begun = None
        if begun is not None:
            out.append((begun, None, self.kind(begun)))
        return out

    def kind(self, frame):
        return FIGHT_KINDS.get(self.word("1C72:3DA2", frame), "fight")

    def units(self, frame):
        """What moving changes in each record: state, men, facing, x, y."""
        data = self.words[UNITS][frame]
        return tuple(data[UNIT_SIZE * i + 2:UNIT_SIZE * i + 14] for i in range(UNIT_RECORDS))

    def standing(self, frame):
        """The units on the field at a frame: number, side, state, men and
        position in 1/16 pixel."""
        out = []
        for i, r in enumerate(self.units(frame)[:UNIT_RECORDS]):
            state, kind, men, _, x, y = struct.unpack("<6h", r)
            if state != 0 and kind & 7 < 5:
                out.append("unit %d (%s) state %d, %d men at (%d,%d)" %
                           (i + 1, "enemy" if kind & 8 else "player", state, men, x, y))
        return "; ".join(out)

    def standstill(self, first, end):
        """The first frame of the battle from `first` to `end` at which no
        unit has moved for STANDSTILL frames, and the frame since which none
        has; or None."""
        frames = [f for f in sorted(self.words[UNITS]) if f > first and (end is None or f < end)]
        still_since = None
        for previous, frame in zip(frames, frames[1:]):
            if self.units(frame) != self.units(previous):
                still_since = None
            elif still_since is None:
                still_since = previous
            if still_since is not None and frame - still_since >= STANDSTILL:
                return frame, still_since
        return None


def soak_run(tessarin, folder, work, frames, withdrawals):
    watch = " ".join("%d:%s:%X" % (f, where, count) for f in range(SOAK_STEP, frames + 1, SOAK_STEP)
                     for where, count in WATCH)
    keys = [(f, "1c0d") for f in range(100, frames, 100)] + [(f, WITHDRAW_KEY) for f in withdrawals]
    env = {"TESSARIN_FRAMES": str(frames),
           "TESSARIN_KEYS": ",".join("%d:%s" % k for k in sorted(keys)),
           "TESSARIN_SCANS": " ".join("%d:+48 %d:-48 %d:+1c %d:-1c" % (b, b + 60, b + 61, b + 299)
                                      for b in range(150, frames - 300, 300)),
           "TESSARIN_PEEK": watch}
    code, stderr = run(tessarin, folder, work, env)
    return code, stderr, Watch(stderr)


def soak(tessarin, folder, work, frames):
    # Enter every 100 frames and the duel's keys, all the way; a battle that
    # stands still is withdrawn from. The keys are set before the run, so a
    # standstill found is answered by running again from the start with the
    # withdrawal key added (the run is the same up to it: a fixed seed, the
    # virtual clock).
    frames = int(os.environ.get("TESSARIN_SOAK_FRAMES", frames))
    began = time.monotonic()
    withdrawals, runs = {}, 0
    while True:
        runs += 1
        code, stderr, watch = soak_run(tessarin, folder, work, frames, withdrawals)
        seen = watch.fights()
        answered = lambda first, end: any(first < w and (end is None or w < end) for w in withdrawals)
        still = [watch.standstill(first, end) for first, end, kind in seen
                 if kind == "battle" and not answered(first, end)]
        still = [s for s in still if s is not None and s[0] + SOAK_STEP // 2 < frames]
        if not still or runs > 20:
            break
        # Between the Enter keys of every 100 frames.
        withdrawals[still[0][0] + SOAK_STEP // 2] = still[0][1]
    seconds = time.monotonic() - began
    check(code == 0, "soak: exit 0 (was %d)" % code)
    bad = error_lines(stderr)
    check(not bad, "soak: no recode, program error or sanitizer line: %s" % bad[:5])
    last = watch.last()
    check(last == frames, "soak: the run reached frame %d (the watch's last: %d)" % (frames, last))
    check(len(seen) > 0, "soak: the run entered fights")
    report = []
    for first, end, kind in seen:
        if end is None:
            check(frames - first < LONGEST_FIGHT, "soak: the %s running at the end began at %d" % (kind, first))
            report.append("%s %d-: running at the end" % (kind, first))
            continue
        check(end - first < LONGEST_FIGHT, "soak: the %s from %d ended at %d" % (kind, first, end))
        withdrawn = [w for w in withdrawals if first < w < end]
        if withdrawn:
            # The battle's own account: it handed back a withdrawal.
            check(watch.word("1942:0062", end) == 1,
                  "soak: the %s from %d handed back the withdrawal it was ended by" % (kind, first))
            report.append("%s %d-%d: withdrawn at %d, standing still since %d: %s" %
                          (kind, first, end, withdrawn[0], withdrawals[withdrawn[0]],
                           watch.standing(withdrawals[withdrawn[0]])))
        else:
            report.append("%s %d-%d: ended by itself" % (kind, first, end))
    ended = [f for f in seen if f[1] is not None]
    counts = {}
    for _, _, kind in ended:
        counts[kind] = counts.get(kind, 0) + 1
    longest = max((end - first for first, end, _ in ended), default=0)
    print("soak: %d frames in %.0f s (%d run(s)); %d fights ended (%s), %d by withdrawal, the longest %d frames; %s" %
          (frames, seconds, runs, len(ended), ", ".join("%d %s" % (n, k) for k, n in sorted(counts.items())),
           len(withdrawals), longest,
           "one running at the end" if seen and seen[-1][1] is None else "none running at the end"))
    for line in report:
        print("soak:   " + line)


# A fight's program or data damaged: after the fight's own line the host's
# names the file to replace, and the strategic game goes on to the quit. The
# melee cut short ends on its driver's failure, its text lost with its data.
# A fight program, or the melee's driver, that does not load is named with
# what stands in its place.
REPLACE = ": replace it with a fresh copy from the release disks\n"
SKIPPED = ", so the strategic game goes on without the fight"
DAMAGED = [
    ("CLASH.EXE", "half", None),
    ("BRAWL.EXE", "half", None),
    ("DUEL.DAT", "empty", "clash: SHEET4.PIC: No such file or directory\n"
                          "tessarin: DUEL.DAT is damaged: it has no item SHEET4.PIC" + REPLACE),
    ("EPLATES.BRL", "empty", "tessarin: EPLATES.BRL is empty (0 bytes)" + REPLACE),
    ("CLASH.EXE", "folder", "tessarin: CLASH.EXE is a folder, not the game's file" + SKIPPED + REPLACE),
    ("WARFIELD.EXE", "fifo", "tessarin: WARFIELD.EXE is not a regular file" + SKIPPED + REPLACE),
]


def damaged(tessarin, folder, work):
    script = Script(os.path.join(HERE, "script.txt"))
    for name, damage, line in DAMAGED:
        game = os.path.join(work, "damaged")
        shutil.rmtree(game, ignore_errors=True)
        shutil.copytree(folder, game)
        path = os.path.join(game, name)
        size = os.path.getsize(path)
        if damage == "half":
            os.truncate(path, size // 2)
            # The size left, of the size its header claims.
            line = "tessarin: %s is damaged: cut short (%d of %d bytes)%s" % (name, size // 2, size, REPLACE)
        elif damage == "folder":
            os.remove(path)
            os.mkdir(path)
        elif damage == "fifo":
            os.remove(path)
            os.mkfifo(path)
        else:
            open(path, "wb").close()
        code, stderr = run(tessarin, game, work, script.environment())
        what = "%s %s" % (name, damage)
        check(code == 0, "%s: exit 0 (was %d)" % (what, code))
        check(line in stderr, "%s: the line %r in: %s" % (what, line, stderr[-600:]))
        check(peeks(stderr, script)["after_quit"] is None, "%s: the game went on to Alt+Q" % what)


# ---- The Windows program against the Linux binary --------------------------

def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def outputs(work, folder):
    """What a run left, as sha256 by name: the screenshots and recordings in
    its work folder, and every file of the game folder (GAME/...)."""
    out = {}
    for name in os.listdir(work):
        if os.path.isfile(os.path.join(work, name)):
            out[name] = sha256(os.path.join(work, name))
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            out["GAME/" + os.path.relpath(path, folder)] = sha256(path)
    return out


def ends(first_run, work, folder):
    """The exits and the standard errors of the runs from first_run on, the
    work folder's and the game folder's names (as the program was given it
    too) put as WORK and GAME."""
    out = []
    given = GIVEN_AS.get(folder, folder)
    for code, stderr in RUNS[first_run:]:
        for name, place in ((given, "GAME"), (folder, "GAME"), (work, "WORK"), (windows_path(work), "WORK")):
            stderr = stderr.replace(name, place)
        out.append((code, stderr))
    return out


def described(sums):
    shots = [n for n in sums if n.endswith(".ppm")]
    game = [n for n in sums if n.startswith("GAME/")]
    rest = sorted(n for n in sums if n not in shots and n not in game)
    return ", ".join(["%d screenshots" % len(shots)] + ["%s %s" % (n, sums[n][:12]) for n in rest] +
                     ["%d files of the game folder" % len(game)])


# The name of the folder with letters beyond ASCII and blanks.
WIDE_NAME = "Kestrune Spiel \u00c4\u00d6\u00fc"


def compare(linux, pristine, work, windows_exe, fake_so=None, fake_dll=None):
    """Each run on the Linux binary and on the Windows program under Wine,
    each side checked as it is alone, then their ends and the bytes of every
    screenshot, recording and file of the game folder compared (sha256);
    then the Windows program once more on the full script with the folder
    under a name with letters beyond ASCII and blanks, and given as Z:\\...
    with backslashes: the same bytes again. TESSARIN_COMPARE=NAME,... runs
    only those of COMPARED."""
    global RUNS
    RUNS = []
    chosen = [n for n in os.environ.get("TESSARIN_COMPARE", "").split(",") if n]
    unknown = [n for n in chosen if n not in COMPARED]
    if unknown:
        sys.exit("whole_game_test.py: TESSARIN_COMPARE names no run %s (of %s)" % (unknown, ", ".join(COMPARED)))
    kinds = [k for k in COMPARED if not chosen or k in chosen]
    if "AR" in kinds and not (fake_so and fake_dll):
        print("compare /AR: skipped with the tests' libmt32emu (no fake library given for both)")
        kinds.remove("AR")
    plain_full = None

    def one(label, side, tessarin, mode, args, name="game", given=None):
        sub = os.path.join(work, "%s-%s" % (side, len(RUNS)))
        folder = os.path.join(sub, name)
        shutil.copytree(pristine, folder)
        if given:
            GIVEN_AS[folder] = given(folder)
        if args and args[0] == "R":
            args = (args[0], fake_so if side == "linux" else fake_dll) + args[2:]
        first, began = len(RUNS), time.monotonic()
        context[:] = [side, label]
        mode(tessarin, folder, sub, *args)
        context[:] = []
        result = outputs(sub, folder), ends(first, sub, folder), time.monotonic() - began
        if not (failures and os.environ.get("TESSARIN_KEEP_WORK")):
            shutil.rmtree(sub)
        return result

    def same(label, what, a, b):
        (sums_a, ends_a, _), (sums_b, ends_b, _) = a, b
        differ = sorted(n for n in set(sums_a) | set(sums_b) if sums_a.get(n) != sums_b.get(n))
        check(not differ, "%s: %s: the bytes differ in %s" % (label, what, ", ".join(
            "%s (%s, %s)" % (n, sums_a.get(n, "missing")[:12], sums_b.get(n, "missing")[:12]) for n in differ)))
        codes_a, codes_b = [c for c, _ in ends_a], [c for c, _ in ends_b]
        check(codes_a == codes_b, "%s: %s: the exits differ: %s, %s" % (label, what, codes_a, codes_b))
        for (_, err_a), (_, err_b) in zip(ends_a, ends_b):
            if err_a != err_b:
                lines_a, lines_b = err_a.splitlines(), err_b.splitlines()
                first = next((i for i, (x, y) in enumerate(zip(lines_a, lines_b)) if x != y),
                             min(len(lines_a), len(lines_b)))
                check(False, "%s: %s: standard error differs from line %d: %r, %r" % (
                    label, what, first + 1, lines_a[first:first + 1], lines_b[first:first + 1]))
                break
        return not differ

    for kind in kinds:
        label, mode, args = COMPARED[kind]
        if mode is None:
            # Against the Windows program's run on the plain folder.
            if not plain_full:
                print("compare %s: skipped (the full run was not compared)" % label)
                continue
            name, given = args
            b = one(label, "windows", windows_exe, full, (), name, given)
            if same(label, "the plain folder and this one", plain_full, b):
                print("compare %s: the same bytes as with the plain folder (%.0f s)" % (label, b[2]), flush=True)
            continue
        a = one(label, "linux", linux, mode, args)
        b = one(label, "windows", windows_exe, mode, args)
        if same(label, "Linux and Windows", a, b):
            print("compare %s: the same bytes on Linux and Windows: %s (%.0f s, %.0f s)" %
                  (label, described(a[0]), a[2], b[2]), flush=True)
        if mode is full:
            plain_full = b


# The comparison's runs by name: what each is, its mode and its arguments;
# the last two are the Windows program's full run on the folder under
# another name, or in another form (no mode: against the plain one).
COMPARED = {
    "full": ("full", full, ()),
    "AA": ("/AA", card, ("A",)),
    "AI": ("/AI", card, ("I",)),
    "AT": ("/AT", card, ("T",)),
    "AN": ("/AN", card, ("N",)),
    "AR-fallback": ("/AR without libmt32emu", mt32_fallback, ()),
    # The fallback is its own run above.
    "AR": ("/AR", card, ("R", None, False)),
    "wide": ("full, the folder named %r" % WIDE_NAME, None, (WIDE_NAME, None)),
    "drive": ("full, the folder given as Z:\\...", None, ("game", windows_path)),
}


# ---- The failing start's box on a desktop -----------------------------------

def on_screen(display):
    """The windows the X display shows: each top-level window that is mapped
    and has more than a pixel on the screen, as (its id, {name: id} of the
    named windows in it, width, height)."""
    def xwininfo(*args):
        out = subprocess.run(["xwininfo"] + list(args), env=dict(os.environ, DISPLAY=display),
                             capture_output=True, text=True, errors="replace")
        return out.stdout if out.returncode == 0 else ""

    def field(info, name):
        m = re.search(r"^\s*%s:\s*(-?\d+)" % name, info, re.M)
        return int(m.group(1)) if m else 0

    root = xwininfo("-root")
    screen_w, screen_h = field(root, "Width"), field(root, "Height")
    shown = []
    for window in re.findall(r"^     (0x[0-9a-f]+) ", xwininfo("-root", "-children"), re.M):
        info = xwininfo("-id", window)
        if "IsViewable" not in info:
            continue
        x, y = field(info, "Absolute upper-left X"), field(info, "Absolute upper-left Y")
        w, h = field(info, "Width"), field(info, "Height")
        if min(x + w, screen_w) - max(x, 0) > 1 and min(y + h, screen_h) - max(y, 0) > 1:
            names = re.findall(r'^\s+(0x[0-9a-f]+) "([^"]*)"', xwininfo("-id", window, "-tree"), re.M)
            shown.append((window, {name: named for named, name in names}, w, h))
    return shown


BOX_WAIT = 60   # seconds for Wine to show the box, on a loaded machine


def fixed_size(display, window):
    """Whether a window's size is its only one (a box; the game's window can
    be resized)."""
    hints = subprocess.run(["xprop", "-id", window, "WM_NORMAL_HINTS"], env=dict(os.environ, DISPLAY=display),
                           capture_output=True, text=True).stdout
    low = re.search(r"minimum size: (\d+) by (\d+)", hints)
    high = re.search(r"maximum size: (\d+) by (\d+)", hints)
    return bool(low and high and low.groups() == high.groups())


def press_and_wait(display, window, key, proc):
    """The key pressed on the window, as a player does: the run's exit
    code, or None where it did not end within 30 s (it is killed then)."""
    subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", key],
                   env=dict(os.environ, DISPLAY=display), capture_output=True, timeout=30)
    try:
        return proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None


def left_on_screen(display):
    """The windows still on the screen after a run, given 5 s to go."""
    left = []
    for _ in range(20):
        left = on_screen(display)
        if not left:
            break
        time.sleep(0.25)
    return left


BOX_LOOK = 0.2  # seconds between two looks at the screen before the box


def box(tessarin, work):
    """A failing start on the desktop (the DISPLAY given, with its window
    manager): the box shows, alone on the screen, and waits; Return (its
    OK) ends the run with exit 1, and the box goes with it. The box is the
    window named Kestrune that cannot be resized; the game's window, of the
    same name, is on the screen at none of the looks from the start to the
    box, one every 0.2 s."""
    display = os.environ.get("DISPLAY")
    tools = [t for t in ("xwininfo", "xprop", "xdotool") if not shutil.which(t)]
    if not display or tools:
        print("box: skipped, %s" % ("no %s here" % " or ".join(tools) if tools else "no DISPLAY"))
        return
    env = {n: v for n, v in os.environ.items() if n not in DISPLAY_VARIABLES}
    env.update({"DISPLAY": display, "SDL_AUDIODRIVER": "dummy"})
    env.pop("SDL_VIDEODRIVER", None)
    missing = os.path.join(work, "no such folder")
    proc = subprocess.Popen(command(tessarin, env) + [missing], cwd=work, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")

    def the_box(seen):
        return [(names["Kestrune"], width, height) for _, names, width, height in seen
                if "Kestrune" in names and fixed_size(display, names["Kestrune"])]

    def game_windows(seen):
        return [names["Kestrune"] for _, names, _, _ in seen
                if "Kestrune" in names and not fixed_size(display, names["Kestrune"])]

    failed_before = len(failures)
    try:
        began, boxes, looks, games = time.monotonic(), [], 0, set()
        while time.monotonic() - began < BOX_WAIT and proc.poll() is None and not boxes:
            seen = on_screen(display)
            looks += 1
            games.update(game_windows(seen))
            boxes = the_box(seen)
            time.sleep(BOX_LOOK)
        if not check(proc.poll() is None and boxes, "box: the failing start shows its box and waits (exit %s)" %
                     proc.poll()):
            return
        check(not games, "box: no game window before the box, in %d looks: %s" % (looks, sorted(games)))
        # A moment later the box is still alone on the screen, the run still
        # waiting.
        time.sleep(1)
        seen = on_screen(display)
        check(len(seen) == 1 and the_box(seen) == boxes and proc.poll() is None,
              "box: the box alone on the screen while the run waits: %s" % seen)
        window, width, height = boxes[0]
        code = press_and_wait(display, window, "Return", proc)
        check(code == 1, "box: Return ends the run with exit 1 (was %s)" % code)
        stderr = proc.stderr.read()
        check("tessarin: the folder %s does not exist" % missing in stderr,
              "box: the run says the folder does not exist: %s" % stderr[-300:])
        left = left_on_screen(display)
        check(not left, "box: nothing on the screen after the run: %s" % left)
        if len(failures) == failed_before:
            print("box: the failing start showed its box (%dx%d) alone, no game window in %d looks before it; "
                  "Return ended the run with exit 1" % (width, height, looks))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


# ---- The game's window on a desktop -------------------------------------------

# The title's start menu, on the virtual clock (on the real one the show's
# waits go by the wall clock, and a key's frame falls at another place in
# each run): Space leaves the show (frame 30) and the text page (150); the
# menu then waits for the player, the marker before its first entry cycling
# through its colours every 30 frames, so the screenshots of one cycle hold
# every picture the window can show.
WINDOW_KEYS = "30:3920,150:3920"
WINDOW_SHOTS = range(240, 270)
WINDOW_WAIT = 60     # seconds for the window and its picture, on a loaded machine
WINDOW_SIZE = (960, 720)   # without settings, the picture at 4:3 filling it


def start_menu_rule(im):
    """The start menu's framed page: its four corner tiles in one colour
    that is not black, black in the margins between the frame and the
    centred entries, and the heading and entries in colours of their own."""
    corners = {pixel(im, x, y) for x in (5, 314) for y in (5, 194)}
    margins = {pixel(im, x, y) for x in (30, 290) for y in (60, 100, 140)}
    return len(corners) == 1 and corners != {BLACK} and margins == {BLACK} and len(colours(im) - corners) >= 4


def read_xwd(data):
    """An XWD image (as xwd writes it) as (width, height, the pixel's colour
    at x, y); None for a format other than direct colour in 24 or 32 bits."""
    order = ">" if struct.unpack_from(">I", data, 0)[0] < 0x10000 else "<"
    f = struct.unpack_from(order + "25I", data, 0)
    header, version, form, width, height = f[0], f[1], f[2], f[4], f[5]
    pixel_order, bits, line, visual, masks, colour_entries = f[7], f[11], f[12], f[13], f[14:17], f[19]
    if version != 7 or form != 2 or bits not in (24, 32) or visual not in (4, 5) or 0 in masks:
        return None
    start, step = header + 12 * colour_entries, bits // 8
    if len(data) < start + line * height:
        return None
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    big = pixel_order == 1

    def colour(x, y):
        at = start + y * line + x * step
        v = int.from_bytes(data[at:at + step], "big" if big else "little")
        return tuple((v & m) >> s for m, s in zip(masks, shifts))
    return width, height, colour


def same_pixels(a, b):
    return sum(a[2][i:i + 3] == b[2][i:i + 3] for i in range(0, len(a[2]), 3))


def window_picture(display, window):
    """The game's picture as the X server holds it in the window: the
    window's size and its pixel at the centre of each of the 320x200
    pixels, as SDL's logical size of 320x240 places the picture (the
    largest 4:3 rectangle, centred); None where xwd gives no image."""
    out = subprocess.run(["xwd", "-silent", "-id", window], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, timeout=30)
    image = read_xwd(out.stdout) if out.returncode == 0 and len(out.stdout) > 100 else None
    if not image:
        return None
    width, height, colour = image
    if width * 3 > height * 4:
        shown_w, shown_h = height * 4 // 3, height
    else:
        shown_w, shown_h = width, width * 3 // 4
    left, top = (width - shown_w) // 2, (height - shown_h) // 2
    rows = [top + (2 * y + 1) * shown_h // 400 for y in range(200)]
    columns = [left + (2 * x + 1) * shown_w // 640 for x in range(320)]
    px = bytes(c for y in rows for x in columns for c in colour(x, y))
    return (width, height), (320, 200, px)


def window(tessarin, folder, work):
    """The game on the desktop (the DISPLAY given, with its window manager):
    its window, named Kestrune and resizable, opens at its size and, read
    from the X server, shows the title's start menu: at every pixel's place
    one of the pictures the run's screenshots of the menu's cycle hold,
    which show the framed page's layout; then another of them. Alt+F4 (the
    window manager's close, as a player ends the game) ends the run with
    exit 0, and the window goes with it."""
    display = os.environ.get("DISPLAY")
    tools = [t for t in ("xwininfo", "xprop", "xdotool", "xwd") if not shutil.which(t)]
    if not display or tools:
        print("window: skipped, %s" % ("no %s here" % " or ".join(tools) if tools else "no DISPLAY"))
        return
    env = {n: v for n, v in os.environ.items() if n not in DISPLAY_VARIABLES}
    env.update({"DISPLAY": display, "SDL_AUDIODRIVER": "dummy", "TESSARIN_FAST": "1", "TESSARIN_SEED": SEED,
                "TESSARIN_KEYS": WINDOW_KEYS, "TESSARIN_SHOTS": ",".join(str(f) for f in WINDOW_SHOTS)})
    env.pop("SDL_VIDEODRIVER", None)
    # The display's libraries (D-Bus, the GL driver) leave memory behind at
    # the exit; the headless runs hold the game's own to the leak check.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    shots = [os.path.join(work, "%d.ppm" % f) for f in WINDOW_SHOTS]
    proc = subprocess.Popen(command(tessarin, env) + [folder], cwd=work, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")

    def the_window():
        return [names["Kestrune"] for _, names, _, _ in on_screen(display)
                if "Kestrune" in names and not fixed_size(display, names["Kestrune"])]

    failed_before = len(failures)
    try:
        began, found, menu, seen, size, last = time.monotonic(), [], None, [], None, None
        while time.monotonic() - began < WINDOW_WAIT and proc.poll() is None and len(seen) < 2:
            found = found or the_window()
            if menu is None and all(os.path.exists(s) for s in shots):
                menu = []
                for s in shots:
                    image = read_ppm(s)
                    if image not in menu:
                        menu.append(image)
            if found and menu:
                picture = window_picture(display, found[0])
                if picture:
                    size, last = picture
                    if last in menu and menu.index(last) not in seen:
                        seen.append(menu.index(last))
            time.sleep(0.1)
        waited = time.monotonic() - began
        if not check(found, "window: a resizable window named Kestrune shows (exit %s)" % proc.poll()):
            return
        if not check(menu and len(menu) > 1, "window: the screenshots of the start menu's cycle were written and "
                     "differ (%s)" % (len(menu) if menu else "not all written")):
            return
        check(size == WINDOW_SIZE, "window: the window is %dx%d (was %s)" % (WINDOW_SIZE + (size,)))
        check(all(start_menu_rule(im) for im in menu), "window: the screenshots show the start menu's framed page")
        if not check(seen, "window: within %d s the window shows one of the start menu's %d pictures (%s)" % (
                WINDOW_WAIT, len(menu), "no image" if last is None else "at most %.1f%% of its pixels" %
                max(100 * same_pixels(last, m) / 64000 for m in menu))):
            return
        check(len(seen) > 1, "window: the window follows the marker's cycle to another of its pictures")
        code = press_and_wait(display, found[0], "alt+F4", proc)
        check(code == 0, "window: closing the window ends the run with exit 0 (was %s)" % code)
        bad = error_lines(proc.stderr.read())
        check(not bad, "window: no recode, program error or sanitizer line: %s" % bad[:5])
        left = left_on_screen(display)
        check(not left, "window: nothing on the screen after the run: %s" % left)
        if len(failures) == failed_before:
            print("window: the window (%dx%d) showed %d of the start menu's %d pictures within %.1f s; Alt+F4 ended "
                  "the run with exit 0" % (size + (len(seen), len(menu), waited)))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    tessarin, maker, mode = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    work = tempfile.mkdtemp(prefix="tessarin-whole-")
    try:
        folder = os.path.join(work, "game")
        if mode != "box":
            subprocess.run([maker, folder], check=True)
        if mode == "box":
            box(tessarin, work)
        elif mode == "window":
            window(tessarin, folder, work)
        elif mode == "full":
            full(tessarin, folder, work)
        elif mode == "card":
            card(tessarin, folder, work, *sys.argv[4:6])
        elif mode == "damaged":
            damaged(tessarin, folder, work)
        elif mode == "soak":
            soak(tessarin, folder, work, int(sys.argv[4]))
        elif mode == "compare":
            compare(tessarin, folder, work, *[os.path.abspath(a) for a in sys.argv[4:7]])
    finally:
        Wine.stop()
        if failures and os.environ.get("TESSARIN_KEEP_WORK"):
            print("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
