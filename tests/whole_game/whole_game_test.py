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

TESSARIN_REGENERATE_REFERENCES=1 writes the screenshots' references anew;
TESSARIN_SOAK_FRAMES=N runs the soak for N frames instead: ctest's soak is
bounded, the full one (60000) runs on demand.
"""
import array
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


def check(ok, what):
    if not ok:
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


def run(tessarin, folder, work, env_extra, args=()):
    env = {name: value for name, value in os.environ.items() if name not in DISPLAY_VARIABLES}
    env.update({"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy", "TESSARIN_FAST": "1",
                "TESSARIN_SEED": SEED, "TESSARIN_WAV": os.path.join(work, "game.wav")})
    env.update(env_extra)
    proc = subprocess.run([tessarin, folder] + list(args), cwd=work, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
    return proc.returncode, proc.stderr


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


def card(tessarin, folder, work, letter, fake_mt32=None):
    # The title and the duel, to the duel's result in the strategic game.
    script = Script(os.path.join(HERE, "script.txt"), last_frame=4900)
    env = script.environment()
    allowed = []
    if letter == "R":
        mt32_fallback(tessarin, folder, work)
        # The tests' libmt32emu in the library path, ROM files it takes.
        lib, roms = os.path.join(work, "lib"), os.path.join(work, "roms")
        os.makedirs(lib)
        os.makedirs(roms)
        os.symlink(os.path.abspath(fake_mt32), os.path.join(lib, "libmt32emu.so.2"))
        for kind in ("control", "pcm"):
            with open(os.path.join(roms, kind + ".rom"), "w") as rom:
                rom.write(kind + " mt32_1_07\n")
        path = os.environ.get("LD_LIBRARY_PATH")
        env.update({"LD_LIBRARY_PATH": lib + (":" + path if path else ""), "TESSARIN_MT32ROMS": roms,
                    "TESSARIN_MIDI": os.path.join(work, "game.mid")})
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


def main():
    tessarin, maker, mode = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    work = tempfile.mkdtemp(prefix="tessarin-whole-")
    try:
        folder = os.path.join(work, "game")
        subprocess.run([maker, folder], check=True)
        if mode == "full":
            full(tessarin, folder, work)
        elif mode == "card":
            card(tessarin, folder, work, *sys.argv[4:6])
        elif mode == "damaged":
            damaged(tessarin, folder, work)
        elif mode == "soak":
            soak(tessarin, folder, work, int(sys.argv[4]))
    finally:
        if failures and os.environ.get("TESSARIN_KEEP_WORK"):
            print("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
