# QM47: `make run` starts the program, `make test` builds and runs every test.
# Each target installs what it needs first (scripts/install-deps).

JOBS ?= $(shell nproc)
CTEST = ctest --output-on-failure -j $(JOBS) --timeout 600

.PHONY: build build-linux build-win32 build-win32-tests build-asan run demo test analyze bench package \
        deps-linux deps-win32 deps-analysis deps-package deps-guest

deps-linux:
	@scripts/install-deps linux
deps-win32:
	@scripts/install-deps linux win32
deps-analysis:
	@scripts/install-deps analysis
deps-package:
	@scripts/install-deps linux win32 package
deps-guest:
	@scripts/install-deps guest

build: build-linux build-win32

build-linux: deps-linux
	@cmake --preset linux >/dev/null
	@cmake --build --preset linux -j $(JOBS)

# QM47.exe, by the win32 thread model's compiler.
build-win32: deps-win32
	@cmake --preset win32 >/dev/null
	@cmake --build --preset win32 -j $(JOBS)

# The Windows test programs, by the posix model's compiler that GoogleTest needs.
build-win32-tests: deps-win32
	@cmake --preset win32-tests >/dev/null
	@cmake --build --preset win32-tests -j $(JOBS)

# The Linux tests under AddressSanitizer and UndefinedBehaviorSanitizer.
build-asan: deps-linux
	@cmake --preset linux-asan >/dev/null
	@cmake --build --preset linux-asan -j $(JOBS)

run: build-linux
	./build/linux/qm47

demo: build-linux
	@scripts/demo

analyze: build-linux build-win32 deps-analysis
	@scripts/analyze build/linux build/win32

# The Debian package and the Windows zip, in build/linux/package. The zip
# takes QM47.exe from build/win32.
package: build-win32 build-linux deps-package
	@cmake --build --preset linux --target package qm47_win32_zip

# Start-up, click latency, bursts and footprint of both programs, each beside
# the floor of a bare window program: a table, and build/bench/results.json.
# BENCH_QUICK=1 for fewer runs.
bench: build-linux build-win32
	@scripts/install-deps bench
	BENCH_QUICK=$(BENCH_QUICK) ./build/linux/bench/qm47-bench --exe build/win32/QM47.exe --out build/bench/results.json

# The Windows executable is built first: the Linux tree's Wine end-to-end
# tests drive it, and its package tests put it into the zip (they also check
# the Debian package with lintian and desktop-file-validate: deps-package).
# Under the sanitizers: the unit, POSIX and fault tests, one whole
# end-to-end session and every ending by signal or by a lost display, and
# the class library's signal cases (label asan); any report fails the run.
# The serial driver tests boot a QEMU guest (deps-guest) and run alone.
test: build-win32 build-win32-tests build-linux build-asan analyze deps-package deps-guest
	$(CTEST) --preset linux
	$(CTEST) --preset win32
	$(CTEST) --preset win32-tests
	$(CTEST) --preset linux-asan -L 'unit|posix|faults|asan'
