#!/usr/bin/env python3
"""The CI scripts on small fake inputs: a failure anywhere in what a script
runs must make it exit non-zero, and an input that all passes exit 0; the
whole-binary pass starts the binaries that cost most first; the run of each
case alone fails on a failing case, one that did not run, one that leaves a
file, one past its time and a run of no case, starts the longest first,
and runs a binary named whole among the cases on a desktop's display; a fuzz target
that leaves anything in its temporary folder fails the fuzz run; the
desktop run fails on a window left on its display and on a call of zenity;
the Windows test run fails on a failing case or binary and on a file left
behind, and ends its wine server either way; the whole-game comparison of
the Windows program with the Linux binary fails where their bytes or their
standard errors differ, and ends its wine server either way; the CI run
ends with its own status and its ten slowest cases however many there are;
the ccache launcher's checksum of a precompiled header follows what the
header read and its flags, and is gone where it cannot be had.

  ci_scripts_test.py
"""
import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "scripts")
LIMIT = 60  # seconds a script may take on these inputs, on a loaded machine


def program(path, body):
    """A fake binary: a shell script that can be run as it is."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, 0o755)


def alive(pid):
    """Whether the process still runs (or has ended but not been waited for)."""
    try:
        os.kill(int(pid), 0)
    except ProcessLookupError:
        return False
    return True


def run(script, *args, env=None, cwd=None):
    return subprocess.run(["bash", os.path.join(SCRIPTS, script)] + list(args), capture_output=True, text=True,
                          timeout=LIMIT, env=dict(os.environ, **(env or {})), cwd=cwd)


class Phase(unittest.TestCase):
    def test_the_command_status_is_passed_on(self):
        for command, status in [(["true"], 0), (["false"], 1), (["sh", "-c", "exit 3"], 3)]:
            with self.subTest(command=command):
                result = run("phase.sh", "step", *command)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertRegex(result.stdout, r"(?m)^phase step: \d+ s$")


class CiRun(unittest.TestCase):
    # A copy of the CI run with a fake make on the path, and case-time files
    # long enough that a listing cut short by head would end in SIGPIPE.
    def test_the_run_keeps_its_status_and_lists_the_ten_slowest(self):
        root = os.path.dirname(SCRIPTS)
        for make_status in [0, 2]:
            with self.subTest(make=make_status), tempfile.TemporaryDirectory() as clone:
                os.makedirs(os.path.join(clone, ".ci"))
                os.makedirs(os.path.join(clone, "scripts"))
                shutil.copy(os.path.join(root, ".ci", "run"), os.path.join(clone, ".ci", "run"))
                shutil.copy(os.path.join(SCRIPTS, "slowest.sh"), os.path.join(clone, "scripts", "slowest.sh"))
                for folder, rows in [("test", 20000), ("windows", 12)]:
                    os.makedirs(os.path.join(clone, "build", folder))
                    with open(os.path.join(clone, "build", folder, "case-times.txt"), "w") as f:
                        for i in range(rows):
                            seconds = 500 + i if folder == "windows" and i == 3 else (i * 7919) % 400
                            f.write("%s_tests\tSuite.Case%05d\t%d.0\n" % (folder, i, seconds))
                program(os.path.join(clone, "bin", "make"), "exit %d\n" % make_status)
                path = os.path.join(clone, "bin") + os.pathsep + os.environ["PATH"]
                result = subprocess.run(["bash", os.path.join(clone, ".ci", "run")], capture_output=True, text=True,
                                        timeout=LIMIT, env=dict(os.environ, PATH=path))
                self.assertEqual(result.returncode, make_status, result.stdout + result.stderr)
                listed = result.stdout.split("the ten slowest test cases and whole runs:\n", 1)[1].splitlines()
                self.assertEqual(len(listed), 10, result.stdout)
                self.assertEqual(listed[0].split(), ["503.0", "s", "windows_tests.exe", "Suite.Case00003", "under",
                                                     "Wine"])
                times = [float(line.split()[0]) for line in listed]
                self.assertEqual(times, sorted(times, reverse=True))
                self.assertEqual(times[1:], [399.0] * 9)


class CcacheLaunch(unittest.TestCase):
    # A fake compiler writes a precompiled header of random bytes and its
    # depfile: the checksum beside it must follow what the header read and
    # its flags (less the tree's place), never its bytes, and be gone when
    # it cannot be had, or ccache would take a compile made against another
    # header for this one.
    COMPILER = ('out=; mf=; prev=; for a in "$@"; do [ "$prev" = -o ] && out=$a; [ "$prev" = -MF ] && mf=$a; prev=$a; done\n'
                'head -c 64 /dev/urandom >"$out"\n'
                'printf "%s\\n" "$out: a.h \\\\" >"$mf"\n'
                'printf " b.h\\n" >>"$mf"\n'
                'exit "${STATUS:-0}"\n')

    def launch(self, folder, base, flag="-O0", status=0):
        script = os.path.join(os.path.dirname(SCRIPTS), "cmake", "ccache-launch.sh")
        result = subprocess.run(["sh", script, os.path.join(folder, "cc"), flag, "-I" + base, "-MF", "h.gch.d", "-o",
                                 "h.gch", "-c", "h.hxx"], cwd=folder, capture_output=True, text=True, timeout=LIMIT,
                                env=dict(os.environ, CCACHE_BASEDIR=base, STATUS=str(status)))
        path = os.path.join(folder, "h.gch.sum")
        if not os.path.exists(path):
            return result.returncode, None
        with open(path) as f:
            return result.returncode, f.read()

    def test_the_checksum_follows_the_headers_inputs_not_its_bytes(self):
        with tempfile.TemporaryDirectory() as one, tempfile.TemporaryDirectory() as two:
            for folder in [one, two]:
                program(os.path.join(folder, "cc"), self.COMPILER)
                for name, text in [("a.h", "int a;\n"), ("b.h", "int b;\n")]:
                    with open(os.path.join(folder, name), "w") as f:
                        f.write(text)
            status, first = self.launch(one, one)
            self.assertEqual(status, 0)
            self.assertIsNotNone(first)
            # Another clone, another compile: other bytes, the same sum.
            self.assertEqual(self.launch(two, two), (0, first))
            self.assertNotEqual(self.launch(one, one, flag="-O2")[1], first)
            with open(os.path.join(one, "b.h"), "a") as f:
                f.write("int c;\n")
            changed = self.launch(one, one)[1]
            self.assertNotIn(changed, [None, first])
            os.remove(os.path.join(one, "a.h"))
            self.assertEqual(self.launch(one, one), (0, None))
            self.assertEqual(self.launch(two, two, status=3), (3, None))


class WholeBinaries(unittest.TestCase):
    # Two binaries run side by side; b_tests ends only after a_tests has,
    # so that a status lost to the other's end shows either way round.
    def test_a_failing_binary_fails_the_pass(self):
        for a_status, b_status, failed in [(1, 0, "a_tests"), (0, 1, "b_tests"), (0, 0, None)]:
            with self.subTest(a=a_status, b=b_status), tempfile.TemporaryDirectory() as build:
                done = os.path.join(build, "a.done")
                program(os.path.join(build, "tests", "a_tests"),
                        "echo '[==========] 2 tests ran.'\necho '[  PASSED  ] %d tests.'\ntouch %s\nexit %d\n"
                        % (2 - a_status, done, a_status))
                program(os.path.join(build, "tests", "b_tests"),
                        "i=0\nwhile [ ! -e %s ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done\n"
                        "sleep 0.2\necho '[==========] 3 tests ran.'\necho '[  PASSED  ] 3 tests.'\nexit %d\n"
                        % (done, b_status))
                result = run("run-test-binaries.sh", build, "2")
                log = result.stdout + result.stderr
                if failed:
                    self.assertNotEqual(result.returncode, 0, log)
                    self.assertIn("1 passed, 1 failed (%s)" % failed, log)
                else:
                    self.assertEqual(result.returncode, 0, log)
                    self.assertIn("2 passed, 0 failed", log)
                    # The cases' count, alone on a line.
                    self.assertRegex(log, r"(?m)^5 passed, 0 failed$")

    def test_the_costliest_binary_starts_first(self):
        # A binary's cost is the sum of its cases' last times: b_tests
        # (3 + 3) comes before c_tests (5) though its one case costs less,
        # a_tests last; named binaries alone run.
        with tempfile.TemporaryDirectory() as build:
            started = os.path.join(build, "started")
            for binary in ["a_tests", "b_tests", "c_tests", "d_tests"]:
                program(os.path.join(build, "tests", binary),
                        "echo %s >>%s\necho '[  PASSED  ] 1 test.'\n" % (binary, started))
            with open(os.path.join(build, "case-times.txt"), "w") as f:
                f.write("a_tests\tA.One\t1.5\nb_tests\tB.One\t3.25\nb_tests\tB.Two\t3\nc_tests\tC.One\t5.5\n"
                        "d_tests\tD.One\t9\n")
            result = run("run-test-binaries.sh", build, "1", "a_tests", "b_tests", "c_tests")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            with open(started) as f:
                self.assertEqual(f.read().split(), ["b_tests", "c_tests", "a_tests"])

    def test_a_named_binary_that_is_missing_fails_the_pass(self):
        with tempfile.TemporaryDirectory() as build:
            program(os.path.join(build, "tests", "a_tests"), "echo '[  PASSED  ] 2 tests.'\n")
            result = run("run-test-binaries.sh", build, "1", "a_tests", "host_tests")
            self.assertNotEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("1 passed, 1 failed (host_tests)", result.stdout)
            self.assertRegex(result.stdout, r"(?m)^2 passed, 1 failed$")

    def test_a_run_of_no_case_fails_the_pass(self):
        with tempfile.TemporaryDirectory() as build:
            program(os.path.join(build, "tests", "a_tests"), "echo '[  PASSED  ] 0 tests.'\n")
            result = run("run-test-binaries.sh", build, "1")
            self.assertNotEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertRegex(result.stdout, r"(?m)^0 passed, 0 failed$")


class Cases(unittest.TestCase):
    # A fake binary's case server, as the tests' main serves: a request a
    # line, each case in a child of its own, with the request's TMPDIR and
    # log. What a case does comes from its name.
    SERVER = (
        'if [ "$1" = --gtest_list_tests ]; then printf "%s"; exit 0; fi\n'
        # Run whole: its cases' closing lines, and the status asked for.
        'if [ "$1" = --gtest_brief=1 ]; then echo whole >>"$STARTED"\n'
        '  echo "[==========] 2 tests ran."; echo "[  PASSED  ] 2 tests."; exit "${WHOLE_STATUS:-0}"; fi\n'
        'while IFS="$(printf \'\\t\')" read -r name folder log; do\n'
        '  echo "$name" >>"$STARTED"\n'
        '  ( export TMPDIR="$folder"\n'
        '    case $name in\n'
        '      *.Bad) echo "a failure" >>"$log"; exit 1 ;;\n'
        '      *.Leaves) touch "$TMPDIR/left" ;;\n'
        '      *.Silent) exit 0 ;;\n'
        '      *.Hangs) exec sleep 50 ;;\n'
        '    esac\n'
        '    echo "[==========] 1 test from 1 test suite ran." >>"$log" ) &\n'
        '  echo "started $!"\n'
        '  wait $!\n'
        '  echo "ended $?"\n'
        'done\n')

    def run_cases(self, build, binaries, jobs="2", env=None, whole=()):
        for binary, listing in binaries.items():
            program(os.path.join(build, "tests", binary), self.SERVER % listing.replace("\n", "\\n"))
        started = os.path.join(build, "started")
        env = dict({"XDG_CACHE_HOME": os.path.join(build, "cache")}, **(env or {}))
        result = subprocess.run(["python3", os.path.join(SCRIPTS, "run-cases.py"), build, jobs, *whole],
                                capture_output=True, text=True, timeout=LIMIT, env=dict(os.environ, STARTED=started, **env))
        names = []
        if os.path.exists(started):
            with open(started) as f:
                names = f.read().split()
        return result, result.stdout + result.stderr, names

    def test_a_fault_fails_the_run(self):
        for label, case, env, failure in [
            ("a failing case", "Bad", {}, "case b_tests.B.Bad FAILED (exit 1)"),
            ("a file left", "Leaves", {}, "case b_tests.B.Leaves FAILED (left in its temporary folder: left)"),
            ("a case that did not run", "Silent", {}, "case b_tests.B.Silent FAILED (the case did not run)"),
            # The limit holds for the other cases too: long enough for them on a loaded machine.
            ("a case past its time", "Hangs", {"CASE_TIMEOUT": "5"},
             "case b_tests.B.Hangs FAILED (did not end within 5 s; exit 137)"),
        ]:
            with self.subTest(label), tempfile.TemporaryDirectory() as build, \
                    tempfile.TemporaryDirectory() as temporary:
                result, log, _ = self.run_cases(build, {"a_tests": "A.\n  One\n", "b_tests": "B.\n  Two\n  %s\n" % case},
                                                env=dict(env, TMPDIR=temporary))
                self.assertNotEqual(result.returncode, 0, log)
                self.assertIn(failure, log)
                self.assertRegex(log, r"(?m)^2 passed, 1 failed$")
                self.assertEqual(os.listdir(temporary), [])

    def test_the_other_ctest_entries_run_beside_the_cases(self):
        # Entries labelled gtest are the binaries' cases, which ctest leaves
        # to the case servers; the others run through ctest, each with a
        # TMPDIR of its own.
        for label, script, failure in [
            ("a failing entry", "exit 1", "case ctest.script FAILED (exit 8)"),
            ("a file left", 'touch "$TMPDIR/left"', "case ctest.script FAILED (left in its temporary folder: left)"),
            ("all passes", "true", None),
        ]:
            with self.subTest(label), tempfile.TemporaryDirectory() as build:
                with open(os.path.join(build, "CTestTestfile.cmake"), "w") as f:
                    f.write('add_test(script "sh" "-c" "echo \\"$STARTED\\" >/dev/null; %s")\n' % script.replace('"', '\\"'))
                    f.write('add_test(A.One "sh" "-c" "exit 1")\n')
                    f.write('set_tests_properties(A.One PROPERTIES LABELS gtest)\n')
                result, log, started = self.run_cases(build, {"a_tests": "A.\n  One\n"})
                if failure:
                    self.assertNotEqual(result.returncode, 0, log)
                    self.assertIn(failure, log)
                    self.assertRegex(log, r"(?m)^1 passed, 1 failed$")
                else:
                    self.assertEqual(result.returncode, 0, log)
                    self.assertRegex(log, r"(?m)^2 passed, 0 failed$")
                self.assertEqual(started, ["A.One"])

    def test_no_case_fails_the_run(self):
        with tempfile.TemporaryDirectory() as build:
            result, log, _ = self.run_cases(build, {"a_tests": "A.\n  DISABLED_Off\n", "b_tests": ""})
            self.assertNotEqual(result.returncode, 0, log)
            self.assertRegex(log, r"(?m)^0 passed, 0 failed$")

    def test_the_longest_case_starts_first_and_each_runs_once(self):
        # Times from the last run put the longest first; a case without a
        # time (new) goes before them, in its binary's order; a disabled one
        # does not run. The run's times are kept for the next, in the build
        # and outside it, where a clean clone's first run finds them.
        times = "a_tests\tA.One\t1.5\na_tests\tA.Two\t7\nb_tests\tB.One\t3\n"
        for kept in ["in the build", "outside the clone"]:
            with self.subTest(kept), tempfile.TemporaryDirectory() as build, tempfile.TemporaryDirectory() as cache:
                path = os.path.join(build, "case-times.txt")
                if kept == "outside the clone":
                    path = os.path.join(cache, "tessarin", "case-times.txt")
                    os.makedirs(os.path.dirname(path))
                with open(path, "w") as f:
                    f.write(times)
                binaries = {"a_tests": "A.\n  One\n  Two\n  DISABLED_Off\n", "b_tests": "B.\n  One\n  New\n"}
                result, log, started = self.run_cases(build, binaries, jobs="1", env={"XDG_CACHE_HOME": cache})
                self.assertEqual(result.returncode, 0, log)
                self.assertRegex(log, r"(?m)^4 passed, 0 failed$")
                self.assertEqual(started, ["B.New", "A.Two", "B.One", "A.One"])
                for written in [os.path.join(build, "case-times.txt"), os.path.join(cache, "tessarin", "case-times.txt")]:
                    with open(written) as f:
                        self.assertEqual([line.split("\t")[:2] for line in f.read().splitlines()],
                                         [["a_tests", "A.One"], ["a_tests", "A.Two"], ["b_tests", "B.New"],
                                          ["b_tests", "B.One"]])

    @unittest.skipUnless(all(shutil.which(tool) for tool in ["Xvfb", "openbox", "xwininfo", "xprop"]),
                         "no Xvfb, openbox or x11-utils")
    def test_a_binary_named_whole_runs_whole_among_the_cases(self):
        for whole_status, failure in [(0, None), (1, "case whole.a_tests FAILED (exit 1)")]:
            # One worker, so that the order shows.
            with self.subTest(whole_status=whole_status), tempfile.TemporaryDirectory() as build:
                result, log, names = self.run_cases(build, {"a_tests": "A.\n  One\n", "b_tests": "B.\n  One\n"},
                                                    jobs="1", env={"WHOLE_STATUS": str(whole_status)},
                                                    whole=["a_tests"])
                # Without times, the whole run starts first: it is long.
                self.assertEqual(names, ["whole", "A.One", "B.One"], log)
                if failure:
                    self.assertNotEqual(result.returncode, 0, log)
                    self.assertIn(failure, log)
                    self.assertRegex(log, r"(?m)^2 passed, 1 failed$")
                else:
                    self.assertEqual(result.returncode, 0, log)
                    self.assertRegex(log, r"(?m)^whole-binary: a_tests passed \(2 cases\)$")
                    self.assertRegex(log, r"(?m)^desktop run: passed on :")
                    self.assertRegex(log, r"(?m)^3 passed, 0 failed$")


class Fuzzers(unittest.TestCase):
    def test_a_finding_fails_the_run(self):
        for finder in ["fuzz_fake_a", "fuzz_fake_b", None]:
            with self.subTest(finder=finder), tempfile.TemporaryDirectory() as build:
                for name in ["fuzz_fake_a", "fuzz_fake_b"]:
                    if name == finder:
                        body = "echo '==1== ERROR: libFuzzer: deadly signal' >&2\nexit 1\n"
                    else:
                        body = "echo 'Done 100 runs in 1 second(s)' >&2\nexit 0\n"
                    program(os.path.join(build, "fuzz", name), body)
                result = run("run-fuzzers.sh", build, "2", "2", env={"FUZZ_FLOOR_SECONDS": "1"})
                log = result.stdout + result.stderr
                if finder:
                    self.assertNotEqual(result.returncode, 0, log)
                    self.assertIn("fuzz: %s found a fault" % finder, log)
                else:
                    self.assertEqual(result.returncode, 0, log)

    def test_a_target_that_leaves_temporary_files_fails_the_run(self):
        # Each target runs with a TMPDIR of its own inside the run's, empty
        # when it starts, and makes its game folder there; one that leaves it
        # fails the run under its name. The run's TMPDIR is left empty.
        for leaver in ["fuzz_fake_a", None]:
            with self.subTest(leaver=leaver), tempfile.TemporaryDirectory() as build, \
                    tempfile.TemporaryDirectory() as temporary:
                for name in ["fuzz_fake_a", "fuzz_fake_b"]:
                    body = ('case "$TMPDIR" in %s/*) ;; *) exit 1 ;; esac\n'
                            '[ -z "$(ls -A "$TMPDIR")" ] || exit 1\n'
                            'mkdir "$TMPDIR/tessarin-game-x" && touch "$TMPDIR/tessarin-game-x/FIGHT.DAT"\n'
                            % temporary)
                    if name != leaver:
                        body += 'rm -r "$TMPDIR/tessarin-game-x"\n'
                    program(os.path.join(build, "fuzz", name),
                            body + "echo 'Done 100 runs in 1 second(s)' >&2\nexit 0\n")
                result = run("run-fuzzers.sh", build, "2", "2", env={"FUZZ_FLOOR_SECONDS": "1", "TMPDIR": temporary})
                log = result.stdout + result.stderr
                if leaver:
                    self.assertNotEqual(result.returncode, 0, log)
                    self.assertIn("fuzz: %s left in its temporary folder: tessarin-game-x" % leaver, log)
                    self.assertNotIn("fuzz_fake_b left", log)
                else:
                    self.assertEqual(result.returncode, 0, log)
                    self.assertNotIn("left in its temporary folder", log)
                self.assertEqual(os.listdir(temporary), [])


class WindowsTests(unittest.TestCase):
    # Wine, its server and wineboot are fakes on PATH that log their calls;
    # the fake wine runs the fake test binary as it is. The binary's whole
    # run fails (its report counting a failed case or none), or leaves a
    # file in its TMPDIR.
    def run_windows_test(self, temporary, failures=0, whole_status=0, leave=False, leave_folder=False,
                         count=True, env=None):
        build = os.path.join(temporary, "build")
        tools = os.path.join(temporary, "tools")
        calls = os.path.join(temporary, "calls")
        locales = os.path.join(temporary, "locales")
        for tool, body in [("wine", 'echo "wine $*" >>%s\necho "$LC_ALL" >>%s\n[ "$1" = cmd ] && exit 0\n'
                                    'exec "$@"\n' % (calls, locales)),
                           ("wineserver", 'echo "wineserver $*" >>%s\n' % calls),
                           ("wineboot", 'echo "wineboot $*" >>%s\n' % calls)]:
            program(os.path.join(tools, tool), body)
        binary = os.path.join(build, "tests", "a_tests.exe")
        program(binary, 'case "$*" in\n'
                        '  *desktop*) echo desktop; exit 0 ;;\n'
                        '  *--gtest_brief*) %s%s%s exit %d ;;\n'
                        'esac\n' % ('touch "$TMPDIR/left";' if leave else "",
                                     'mkdir "$TMPDIR/tessarin-game-1";' if leave_folder else "",
                                     'echo \'{"tests": 3, "failures": %d, "disabled": 1,\' >"${2#--gtest_output=json:}";'
                                     % failures if count else "",
                                     1 if failures else whole_status))
        # Relative, as the Makefile gives it.
        result = run("windows-test.sh", os.path.relpath(build, temporary), "2", cwd=temporary,
                     env=dict(env or {}, PATH=tools + os.pathsep + os.environ["PATH"],
                              TMPDIR=os.path.join(temporary, "tmp"),
                              TESSARIN_WINDOWS_CACHE=os.path.join(temporary, "cache")))
        with open(calls) as f:
            return result, f.read().splitlines()

    def test_a_failure_fails_the_run_and_the_server_ends(self):
        for label, kwargs, failure in [
            ("a failing case", {"failures": 1}, "\n1 passed, 1 failed\n"),
            ("a failing whole run", {"whole_status": 1}, "0 passed, 1 failed (a_tests)"),
            ("a crashed whole run", {"whole_status": 3, "count": False}, "\n0 passed, 1 failed\n"),
            ("a file left", {"leave": True}, "left in the temporary folder: left"),
            ("an empty folder left", {"leave_folder": True}, "folders left in the temporary folder"),
            ("a whole run that counts no case", {"count": False}, "a_tests counted no case"),
            ("all passes", {}, None),
        ]:
            with self.subTest(label), tempfile.TemporaryDirectory() as temporary:
                os.makedirs(os.path.join(temporary, "tmp"))
                result, calls = self.run_windows_test(temporary, **kwargs)
                log = result.stdout + result.stderr
                if failure:
                    self.assertNotEqual(result.returncode, 0, log)
                    self.assertIn(failure, log)
                else:
                    self.assertEqual(result.returncode, 0, log)
                    self.assertIn("whole-binary runs under Wine: 1 passed, 0 failed", log)
                    self.assertIn("a_tests passed (2 cases)", log)
                    self.assertRegex(log, r"(?m)^2 passed, 0 failed$")
                    with open(os.path.join(temporary, "build", "case-times.txt")) as f:
                        self.assertRegex(f.read(), r"^a_tests\twhole\t\d+\n$")
                # The prefix made once, the server up before any program, and ended last.
                self.assertEqual(calls[:4], ["wineboot -i", "wineserver -w", "wineserver -p", "wine cmd /c exit"], log)
                self.assertEqual(calls[-2:], ["wineserver -k", "wineserver -w"], log)
                self.assertEqual(os.listdir(os.path.join(temporary, "tmp")), [])


    def test_wine_runs_in_utf8_whatever_the_callers_locale(self):
        # Wine names a file beyond ASCII by the locale: in C, or with
        # none set, the name would not be the one asked for.
        for label, env in [("LC_ALL=C", {"LC_ALL": "C", "LANG": "C"}), ("none set", {"LC_ALL": "", "LANG": ""})]:
            with self.subTest(label), tempfile.TemporaryDirectory() as temporary:
                os.makedirs(os.path.join(temporary, "tmp"))
                result, _ = self.run_windows_test(temporary, env=env)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                with open(os.path.join(temporary, "locales")) as f:
                    locales = f.read().splitlines()
                self.assertTrue(locales)
                self.assertEqual(set(locales), {"C.UTF-8"})
                tools = os.path.join(temporary, "tools")
                case = run("wine-case.sh", "a_tests.exe", env=dict(env, PATH=tools + os.pathsep + os.environ["PATH"],
                                                                   TMPDIR=os.path.join(temporary, "tmp")))
                with open(os.path.join(temporary, "locales")) as f:
                    self.assertEqual(f.read().splitlines()[len(locales):], ["C.UTF-8"], case.stdout)


class WineCase(unittest.TestCase):
    # ctest's emulator: a fake wine that leaves a service behind, holding
    # its output open as Wine's explorer does, and ends with the case's code.
    def test_the_case_ends_with_its_program_and_its_code(self):
        with tempfile.TemporaryDirectory() as temporary:
            tools, service = os.path.join(temporary, "tools"), os.path.join(temporary, "service")
            program(os.path.join(tools, "wine"), 'echo "ran $*"; echo errors >&2\n'
                                                   'sleep 600 &\necho $! >%s\nexit 3\n' % service)
            os.makedirs(os.path.join(temporary, "tmp"))
            try:
                result = run("wine-case.sh", "a_tests.exe", "--gtest_filter=A.B",
                             env={"PATH": tools + os.pathsep + os.environ["PATH"],
                                  "TMPDIR": os.path.join(temporary, "tmp")})
                # The case ended while the service still ran: it did not wait for it.
                with open(service) as f:
                    self.assertTrue(alive(f.read()))
            finally:
                with open(service) as f:
                    subprocess.run(["kill", f.read().strip()])
            self.assertEqual(result.returncode, 3)
            self.assertEqual(result.stdout, "ran a_tests.exe --gtest_filter=A.B\nerrors\n")
            self.assertEqual(os.listdir(os.path.join(temporary, "tmp")), [])


class WholeGameComparison(unittest.TestCase):
    # The comparison's run of the MT-32's fallback, on fakes of the two
    # programs that say the fallback's lines and record a tone; the Windows
    # one (a .exe) runs through a fake wine that runs it as it is.
    FAKE = (
        "echo 'tessarin: no MT-32 emulation (libmt32emu was not found)' >&2\n"
        "echo \"tessarin: the AdLib's sound instead\" >&2\n%s"
        "python3 -c 'import sys, wave, math\n"
        "w = wave.open(sys.argv[1], \"wb\"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)\n"
        "w.writeframes(b\"\".join(int(%d * math.sin(i / 3)).to_bytes(2, \"little\", signed=True) "
        "for i in range(8000)))' \"$TESSARIN_WAV\"\n")

    def compare(self, temporary, amplitude, extra_line=""):
        tools, calls = os.path.join(temporary, "tools"), os.path.join(temporary, "calls")
        for tool, body in [("wine", 'echo "wine $*" >>%s\n[ "$1" = cmd ] && exit 0\nexec "$@"\n' % calls),
                           ("wineserver", 'echo "wineserver $*" >>%s\n' % calls),
                           ("wineboot", 'echo "wineboot $*" >>%s\n' % calls)]:
            program(os.path.join(tools, tool), body)
        linux, windows = os.path.join(temporary, "tessarin"), os.path.join(temporary, "tessarin.exe")
        program(linux, self.FAKE % ("", 9000))
        program(windows, self.FAKE % (extra_line, amplitude))
        maker = os.path.join(temporary, "make-game-folder")
        program(maker, 'mkdir -p "$1" && echo data >"$1/GAME.DAT"\n')
        script = os.path.join(os.path.dirname(SCRIPTS), "tests", "whole_game", "whole_game_test.py")
        result = subprocess.run(["python3", script, linux, maker, "compare", windows], capture_output=True,
                                text=True, timeout=LIMIT,
                                env=dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"],
                                         TMPDIR=temporary, TESSARIN_COMPARE="AR-fallback",
                                         TESSARIN_WINDOWS_CACHE=os.path.join(temporary, "cache")))
        with open(calls) as f:
            return result, f.read().splitlines()

    def test_a_difference_fails_the_comparison(self):
        for label, amplitude, extra_line, failure in [
            ("the same bytes", 9000, "", None),
            ("another recording", 9001, "", "the bytes differ in game.wav"),
            ("another line", 9000, "echo 'tessarin: a line more' >&2\n", "standard error differs from line 3"),
        ]:
            with self.subTest(label), tempfile.TemporaryDirectory() as temporary:
                result, calls = self.compare(temporary, amplitude, extra_line)
                log = result.stdout + result.stderr
                if failure:
                    self.assertNotEqual(result.returncode, 0, log)
                    self.assertIn("/AR without libmt32emu: Linux and Windows: " + failure, log)
                else:
                    self.assertEqual(result.returncode, 0, log)
                    self.assertIn("compare /AR without libmt32emu: the same bytes on Linux and Windows", log)
                # The server up before the program runs, and ended at the end.
                self.assertEqual(calls[:4], ["wineboot -i", "wineserver -w", "wineserver -p", "wine cmd /c exit"], log)
                self.assertEqual(calls[-2:], ["wineserver -k", "wineserver -w"], log)
                # Nothing of the script's or the server's is left in TMPDIR.
                self.assertEqual([n for n in os.listdir(temporary) if n.startswith("tessarin-")], [], log)


class DesktopSkip(unittest.TestCase):
    def test_without_xvfb_the_run_is_skipped_with_a_line(self):
        # Nothing on PATH: no Xvfb, and the test command is never run.
        with tempfile.TemporaryDirectory() as empty:
            result = subprocess.run([shutil.which("bash"), os.path.join(SCRIPTS, "run-on-desktop.sh"), "false"],
                                    capture_output=True, text=True, timeout=LIMIT, env={"PATH": empty})
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("desktop run: skipped, no Xvfb here", result.stdout)


class DesktopServerEnds(unittest.TestCase):
    # Fakes of the X tools: a server that ignores TERM, as Xvfb does when the
    # TERM comes while it resets. The run must end all the same, and its
    # server with it.
    def test_a_server_that_ignores_term_is_killed(self):
        with tempfile.TemporaryDirectory() as temporary:
            tools, pid = os.path.join(temporary, "tools"), os.path.join(temporary, "server.pid")
            for tool, body in [("Xvfb", "trap '' TERM\necho $$ >%s\necho 7 >&3\nexec sleep 600\n" % pid),
                               ("openbox", "exec sleep 600\n"),
                               ("xprop", "echo '_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x200001'\n"),
                               ("xwininfo", "exit 0\n")]:
                program(os.path.join(tools, tool), body)
            os.makedirs(os.path.join(temporary, "tmp"))
            try:
                result = run("run-on-desktop.sh", "true", env={"PATH": tools + os.pathsep + os.environ["PATH"],
                                                               "TMPDIR": os.path.join(temporary, "tmp")})
                with open(pid) as f:
                    ran_on = alive(f.read())
            finally:
                if os.path.exists(pid):
                    with open(pid) as f:
                        subprocess.run(["kill", "-9", f.read().strip()], capture_output=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("desktop run: passed on :7", result.stdout)
            self.assertFalse(ran_on)
            self.assertEqual(os.listdir(os.path.join(temporary, "tmp")), [])


@unittest.skipUnless(all(shutil.which(tool) for tool in ["Xvfb", "openbox", "xwininfo", "xprop", "xmessage"]),
                     "no Xvfb, openbox or x11-utils")
class Desktop(unittest.TestCase):
    # A fake test run on the script's display: what it leaves there, a call
    # of zenity and its own status decide. The fake waits for its window.
    # However long a loaded machine takes to map it: the script's time limit
    # ends a fake that waits for ever.
    MAPPED = "until xwininfo -name xmessage >/dev/null 2>&1; do sleep 0.1; done\n"

    def test_a_left_window_a_zenity_call_or_a_failure_fails_the_run(self):
        cases = [
            ("a window left", "xmessage -geometry +20+20 left &\n" + self.MAPPED + "exit 0\n",
             "windows still on :"),
            ("zenity called", "zenity --info --text box\nexit 0\n", "zenity was called 1 times"),
            ("a failing test", "exit 3\n", "the tests failed (exit 3)"),
            # A window that goes with its test is none left behind.
            ("clean", "[ -n \"$DISPLAY\" ] && [ \"$DISPLAY\" != \"$CALLER_DISPLAY\" ] || exit 4\n"
                      "[ -n \"$WAYLAND_DISPLAY\" ] || exit 5\n"
                      "xmessage -timeout 1 gone\n", None),
        ]
        for label, body, failure in cases:
            with self.subTest(label), tempfile.TemporaryDirectory() as temporary:
                test = os.path.join(temporary, "fake", "test")
                program(test, body)
                result = run("run-on-desktop.sh", test,
                             env={"TMPDIR": temporary, "CALLER_DISPLAY": os.environ.get("DISPLAY", "")})
                log = result.stdout + result.stderr
                if failure:
                    self.assertNotEqual(result.returncode, 0, log)
                    self.assertIn("desktop run: " + failure, log)
                else:
                    self.assertEqual(result.returncode, 0, log)
                    self.assertIn("desktop run: passed on :", log)
                self.assertEqual(os.listdir(temporary), ["fake"])


if __name__ == "__main__":
    # The failures' names again at the end, where a log cut to its last lines
    # still shows them.
    outcome = unittest.main(exit=False).result
    for case, trace in outcome.failures + outcome.errors:
        lines = trace.strip().splitlines()
        print("failed: %s: %s" % (case, lines[-1] if lines else ""))
    raise SystemExit(0 if outcome.wasSuccessful() else 1)
