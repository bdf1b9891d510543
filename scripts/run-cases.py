#!/usr/bin/env python3
"""run-cases.py BUILD [JOBS [WHOLE...]]: every GoogleTest case of BUILD's test binaries,
each alone in a fresh copy of its binary that has run no case (the tests'
main's case server forks one per case), so that a case that passes only after
another fails, and beside them BUILD's other ctest entries (the whole-game
runs, the CI scripts' tests), each through ctest; each has a TMPDIR of its
own, which it must leave empty. They go to JOBS workers, the longest first
by the times of the last run (BUILD/case-times.txt, written at the end, and
a copy outside the clone under XDG_CACHE_HOME or ~/.cache, which a clean
clone starts from); a case without a time goes first, in its binary's
order. The binaries named WHOLE (all: every one) also run once whole, all
their cases in one process, on a desktop's display of their own
(run-on-desktop.sh over run-test-binaries.sh), among the cases on the same
workers, so that state one case leaves behind shows; each such run says its
lines. Prints each failure with its log, the ten slowest cases, and ends
with "N passed, N failed": it fails when a case fails or when no case ran."""
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

CASE_SECONDS = int(os.environ.get("CASE_TIMEOUT", "1500"))
# Binaries whose cases each start the binary afresh instead: in a forked
# copy of host_tests the cases that open the game's window on an X server
# of their own find no window there, while a fresh start shows it.
FRESH_STARTS = set(os.environ.get("CASE_FRESH_STARTS", "host_tests").split())
# A whole run's lines that say what it ran and what its desktop showed.
WHOLE_LINES = re.compile(r"^whole-binary: |^desktop run: ")
# A case's lines that say what went wrong, ahead of the log's end.
TELLING = re.compile(r"^\[  FAILED  \]|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|^SUMMARY:|Failure$")


def listed_cases(binary, environment):
    """The binary's cases in its order, as --gtest_list_tests names them;
    the disabled ones are left out, as a run leaves them."""
    listing = subprocess.run([binary, "--gtest_list_tests"], env=environment, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    if listing.returncode != 0:
        raise RuntimeError(f"{binary} --gtest_list_tests ended with {listing.returncode}:\n{listing.stdout[-2000:]}")
    cases, suite = [], None
    for line in listing.stdout.splitlines():
        if not line.strip():
            continue
        name = line.split("#")[0].strip()
        if not line.startswith(" "):
            suite = name
        elif suite is not None:
            if not suite.startswith("DISABLED_") and "/DISABLED_" not in suite and not name.startswith("DISABLED_"):
                cases.append(suite + name)
    return cases


def cached_times_path():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "tessarin", "case-times.txt")


def read_times(path):
    times = {}
    try:
        with open(path) as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                if len(parts) == 3:
                    times[(parts[0], parts[1])] = float(parts[2])
    except (OSError, ValueError):
        return {}
    return times


def ctest_entries(build):
    """The ctest entries that are not GoogleTest cases."""
    listing = subprocess.run(["ctest", "-N", "-LE", "gtest"], cwd=build, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    if listing.returncode != 0:
        raise RuntimeError(f"ctest -N ended with {listing.returncode}:\n{listing.stdout[-2000:]}")
    return re.findall(r"^\s*Test\s+#\d+: (\S+)$", listing.stdout, re.M)


class Started:
    """A program started anew for each case: a binary with the case's
    filter, as ctest starts it, or ctest for one of its own entries."""

    def __init__(self, command, environment, cwd=None, seconds=CASE_SECONDS):
        self.command, self.environment, self.cwd, self.seconds = command, environment, cwd, seconds

    def run(self, name, folder, log):
        with open(log, "a") as out:
            try:
                ended = subprocess.run(self.command(name), cwd=self.cwd, env=dict(self.environment, TMPDIR=folder),
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                       timeout=self.seconds)
            except subprocess.TimeoutExpired:
                return 137, f"did not end within {self.seconds} s"
            except OSError as error:
                return None, f"it did not start: {error}"
        return ended.returncode if ended.returncode >= 0 else 128 - ended.returncode, ""

    def close(self):
        pass


def ctest_entry(build, environment):
    # Bounded by ctest, by each entry's own time-out.
    return Started(lambda name: ["ctest", "--output-on-failure", "-R", "^" + re.escape(name) + "$"], environment,
                   cwd=build, seconds=None)


def whole_run(root, build, environment):
    # Bounded by run-test-binaries.sh, by WHOLE_BINARY_TIMEOUT.
    return Started(lambda name: ["bash", os.path.join(root, "scripts", "run-on-desktop.sh"), "bash",
                                 os.path.join(root, "scripts", "run-test-binaries.sh"), build, "1", name],
                   environment, seconds=None)


def fresh_start(binary, environment):
    return Started(lambda name: [binary, "--gtest_filter=" + name, "--gtest_color=no"], environment)


class Server:
    """A binary's case server, started the first time a worker needs it."""

    def __init__(self, binary, environment):
        self.process = subprocess.Popen([binary, "--tessarin-case-server", "--gtest_color=no"], env=environment,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def run(self, name, folder, log):
        """The case's exit status, or a line saying why there is none."""
        self.process.stdin.write(f"{name}\t{folder}\t{log}\n")
        self.process.stdin.flush()
        started = self.process.stdout.readline().split()
        if len(started) != 2 or started[0] != "started":
            return None, "the case server did not start the case" + (f" ({' '.join(started)})" if started else "")
        pid, late = int(started[1]), threading.Event()
        timer = threading.Timer(CASE_SECONDS, lambda: (late.set(), kill(pid)))
        timer.start()
        ended = self.process.stdout.readline().split()
        timer.cancel()
        if len(ended) != 2 or ended[0] != "ended":
            return None, "the case server ended during the case"
        return int(ended[1]), f"did not end within {CASE_SECONDS} s" if late.is_set() else ""

    def close(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        self.process.wait()


def kill(pid):
    try:
        os.kill(pid, 9)
    except OSError:
        pass


def main():
    build = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    whole = sys.argv[3:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    tests = os.path.join(build, "tests")
    binaries = sorted(os.path.join(tests, name) for name in os.listdir(tests)
                      if name.endswith("_tests") and os.access(os.path.join(tests, name), os.X_OK))
    work = tempfile.mkdtemp(prefix="tessarin-cases-")
    # Open to the users some host tests run their child as.
    os.chmod(work, 0o755)
    # Ended from outside, the run takes its folder with it; the servers end
    # at the end of their input.
    signal.signal(signal.SIGTERM, lambda *_: (shutil.rmtree(work, ignore_errors=True), os._exit(143)))
    environment = dict(os.environ, TESSARIN_SOURCE_DIR=root, TMPDIR=work)
    times_path = os.path.join(build, "case-times.txt")
    known = read_times(times_path) or read_times(cached_times_path())
    logs = os.path.join(build, "case-logs")
    shutil.rmtree(logs, ignore_errors=True)
    os.makedirs(logs)

    cases = []
    try:
        if os.path.exists(os.path.join(build, "CTestTestfile.cmake")):
            cases += [("ctest", name) for name in ctest_entries(build)]
        for binary in binaries:
            name = os.path.basename(binary)
            cases += [(name, case) for case in listed_cases(binary, environment)]
        # First among those without a time: a whole run is long.
        named = [os.path.basename(binary) for binary in binaries] if "all" in whole else whole
        cases = [("whole", name) for name in named] + cases
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        print(f"cases: {error}")
        print("0 passed, 1 failed")
        shutil.rmtree(work, ignore_errors=True)
        return 1
    order = {case: i for i, case in enumerate(cases)}
    cases.sort(key=lambda case: (case in known, -known.get(case, 0.0), order[case]))
    pending = queue.Queue()
    for case in cases:
        pending.put(case)

    results, lock = {}, threading.Lock()

    def worker():
        servers = {}
        while True:
            try:
                binary, name = pending.get_nowait()
            except queue.Empty:
                break
            label = f"{binary}.{name}"
            folder = tempfile.mkdtemp(prefix="case-", dir=work)
            os.chmod(folder, 0o755)
            log = os.path.join(folder + ".log")
            if binary == "ctest" and binary not in servers:
                servers[binary] = ctest_entry(build, environment)
            elif binary == "whole" and binary not in servers:
                servers[binary] = whole_run(root, build, environment)
            elif binary not in servers:
                kind = fresh_start if binary in FRESH_STARTS else Server
                servers[binary] = kind(os.path.join(tests, binary), environment)
            start = time.monotonic()
            status, why = servers[binary].run(name, folder, log)
            seconds = time.monotonic() - start
            if status is None:
                servers.pop(binary).close()
            try:
                with open(log, errors="replace") as f:
                    text = f.read()
                os.remove(log)
            except OSError:
                text = ""

            problems = [why] if why else []
            if status not in (None, 0):
                problems.append(f"exit {status}")
            elif status == 0 and not re.search(r"^\[==========\] 1 test from |^100% tests passed, 0 tests failed out of 1$|"
                                               r"^whole-binary runs: 1 passed, 0 failed$|^desktop run: skipped",
                                               text, re.M):
                problems.append("the case did not run")
            left = sorted(os.listdir(folder))
            if left:
                problems.append("left in its temporary folder: " + " ".join(left[:5]))
            shutil.rmtree(folder, ignore_errors=True)
            with lock:
                results[(binary, name)] = (seconds, problems, "[  SKIPPED ]" in text)
                if problems:
                    kept = os.path.join(logs, re.sub(r"[^A-Za-z0-9_.-]", "_", label) + ".log")
                    with open(kept, "w") as f:
                        f.write(text)
                    lines = text.splitlines()
                    print(f"case {label} FAILED ({'; '.join(problems)}), {seconds:.1f} s; log {kept}:")
                    print("\n".join([line for line in lines if TELLING.search(line)][:40] + lines[-20:]))
                    sys.stdout.flush()
                elif binary == "whole":
                    print("\n".join(line for line in text.splitlines() if WHOLE_LINES.search(line)))
                    sys.stdout.flush()
        for server in servers.values():
            server.close()

    threads = [threading.Thread(target=worker) for _ in range(max(1, jobs))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    shutil.rmtree(work, ignore_errors=True)

    with open(times_path + ".new", "w") as f:
        for (binary, name), (seconds, _, _) in sorted(results.items()):
            f.write(f"{binary}\t{name}\t{seconds:.2f}\n")
    os.replace(times_path + ".new", times_path)
    # Only an order for the next clean clone: a cache that cannot be written
    # costs that run time, not a failure.
    cached = cached_times_path()
    try:
        os.makedirs(os.path.dirname(cached), exist_ok=True)
        shutil.copyfile(times_path, cached + ".new")
        os.replace(cached + ".new", cached)
    except OSError as error:
        print(f"cases: the times not kept in {cached}: {error.strerror}")
    failed = sorted(label for label, result in results.items() if result[1])
    passed = len(results) - len(failed)
    skipped = sum(1 for result in results.values() if result[2] and not result[1])
    print(f"cases: {len(binaries)} binaries, {skipped} of the passed cases skipped themselves")
    print("cases: the ten slowest")
    for (binary, name), (seconds, _, _) in sorted(results.items(), key=lambda item: -item[1][0])[:10]:
        print(f"  {seconds:8.1f} s  {binary} {name}")
    for binary, name in failed:
        print(f"case failed: {binary} {name}")
    print(f"{passed} passed, {len(failed)} failed")
    return 0 if passed > 0 and not failed else 1


if __name__ == "__main__":
    sys.exit(main())
