# Thin wrapper over CMake: `make test` and `make run GAME=...` are the two
# commands a fresh machine needs.
BUILD_TEST ?= build/test
BUILD_RUN ?= build/run
BUILD_FUZZ ?= build/fuzz
BUILD_BENCH ?= build/bench
BUILD_WINDOWS ?= build/windows
WINDOWS_ZIP ?= dist/tessarin-windows-x86_64.zip
JOBS ?= $(shell nproc)
# The fuzz run's whole budget, split over its targets.
FUZZ_TOTAL_SECONDS ?= 300
# Every case runs alone, in a fresh copy of its binary, and beside them the
# other ctest entries (scripts/run-cases.py).
# Then these binaries run once whole, all their cases in one process, as
# from a desktop's terminal on an X display of their own, where a window or
# box a test leaves fails them ("all": every binary; empty: none). The other
# binaries run whole under Wine (make windows-test), from the same code.
WHOLE_BINARIES ?= host_tests

.PHONY: deps test run game-folder fuzz bench windows-deps windows windows-test windows-whole-game format format-check clean

deps:
	@bash scripts/phase.sh deps bash scripts/install-deps.sh

test: deps
	bash scripts/phase.sh build sh -c 'cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DTESSARIN_SANITIZE=ON -DTESSARIN_WERROR=ON && cmake --build $(BUILD_TEST) -j $(JOBS)'
	bash scripts/phase.sh tests python3 scripts/run-cases.py $(BUILD_TEST) $(JOBS) $(WHOLE_BINARIES)

run:
	@if [ -z "$(GAME)" ]; then \
	  echo 'make run needs the folder of the game'"'"'s files: make run GAME=/path/to/kestrune [ARGS="/NT /AN"]' >&2; \
	  exit 2; \
	fi
	@$(MAKE) --no-print-directory deps
	cmake -S . -B $(BUILD_RUN) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARIN_TESTS=OFF
	cmake --build $(BUILD_RUN) -j $(JOBS) --target tessarin
	$(BUILD_RUN)/tessarin "$(GAME)" $(ARGS)

# The test kit's synthetic game folder, on the Release build: a look at the
# game without the release files (a fixture, not the game).
game-folder:
	@if [ -z "$(DIR)" ]; then \
	  echo 'make game-folder needs the folder to write: make game-folder DIR=/tmp/kestrune' >&2; \
	  exit 2; \
	fi
	@$(MAKE) --no-print-directory deps
	cmake -S . -B $(BUILD_RUN) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARIN_TESTS=OFF -DTESSARIN_KIT=ON
	cmake --build $(BUILD_RUN) -j $(JOBS) --target tessarin make-game-folder
	$(BUILD_RUN)/tests/make-game-folder "$(DIR)"
	@echo 'the game: $(BUILD_RUN)/tessarin "$(DIR)"'

fuzz: deps
	bash scripts/phase.sh fuzz-build sh -c 'CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARIN_FUZZ=ON -DTESSARIN_TESTS=OFF && cmake --build $(BUILD_FUZZ) -j $(JOBS)'
	bash scripts/phase.sh fuzz-run bash scripts/run-fuzzers.sh $(BUILD_FUZZ) $(FUZZ_TOTAL_SECONDS) $(JOBS)

bench: deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARIN_TESTS=OFF -DTESSARIN_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	for b in $(BUILD_BENCH)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done
	python3 bench/bench_binary.py $(BUILD_BENCH)/tessarin $(BUILD_BENCH)/tests/make-game-folder
	python3 bench/bench_sound_pace.py $(BUILD_BENCH)/tessarin $(BUILD_BENCH)/tests/make-game-folder $(BUILD_BENCH)/bench/sound_pace_probe.so

# 64-bit Windows, cross-built with MinGW-w64 and tested under Wine: the
# toolchain, Wine and zip from Debian's archive, then SDL2 and GoogleTest
# built for Windows into a cache outside the clone.
windows-deps:
	@bash scripts/phase.sh windows-deps sh -c 'bash scripts/install-windows-deps.sh && \
	  JOBS=$(JOBS) bash scripts/build-windows-deps.sh >/dev/null'

# tessarin.exe, linked whole, in the release archive.
windows: windows-deps
	bash scripts/phase.sh windows-build bash scripts/windows-build.sh $(BUILD_WINDOWS) program $(JOBS)
	bash scripts/phase.sh windows-zip bash scripts/windows-dist.sh $(BUILD_WINDOWS) $(WINDOWS_ZIP)

# Every test binary for Windows, in the program's tree, each case under Wine,
# then each binary whole.
windows-test: windows-deps
	bash scripts/phase.sh windows-test-build bash scripts/windows-build.sh $(BUILD_WINDOWS) tests $(JOBS)
	bash scripts/phase.sh windows-test bash scripts/windows-test.sh $(BUILD_WINDOWS) $(JOBS)

# The Windows program's whole-game runs under Wine against the Linux test
# build's binary (make test, make windows and make windows-test first): the
# same ends and the same bytes of every screenshot, recording and save.
windows-whole-game:
	bash scripts/phase.sh windows-whole-game bash scripts/windows-whole-game.sh $(BUILD_TEST)/tessarin \
	  $(BUILD_TEST)/tests/make-game-folder $(BUILD_WINDOWS)/tessarin.exe \
	  $(BUILD_TEST)/tests/libfake_mt32.so $(BUILD_WINDOWS)/tests/libfake_mt32.dll

format:
	git ls-files --cached --others --exclude-standard '*.cpp' '*.h' | xargs clang-format -i

format-check:
	bash scripts/phase.sh format-check sh -c "git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror"

clean:
	rm -rf build dist
