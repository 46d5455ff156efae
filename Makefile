# QM47: `make run` starts the program, `make test` builds and runs every test.
# Each target installs what it needs first (scripts/install-deps) and builds
# only what it runs.

JOBS ?= $(shell nproc)
CTEST = ctest --output-on-failure -j $(JOBS) --timeout 600

.PHONY: build build-linux build-win32 build-win32-tests build-asan run demo test analyze bench package \
        deps-linux deps-win32 deps-analysis deps-package deps-guest deps-bench configure-linux configure-win32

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
# The peers are each optional: one that cannot be installed is reported, and
# the bench says it is missing.
deps-bench:
	@scripts/install-deps linux win32 bench peers

configure-linux: deps-linux
	@cmake --preset linux >/dev/null
configure-win32: deps-win32
	@cmake --preset win32 >/dev/null

build: build-linux build-win32

build-linux: configure-linux
	@cmake --build --preset linux -j $(JOBS)

# QM47.exe, by the win32 thread model's compiler.
build-win32: configure-win32
	@cmake --build --preset win32 -j $(JOBS)

# The Windows test programs, by the posix model's compiler that GoogleTest needs.
build-win32-tests: deps-win32
	@cmake --preset win32-tests >/dev/null
	@cmake --build --preset win32-tests -j $(JOBS)

# The Linux tests under AddressSanitizer and UndefinedBehaviorSanitizer.
build-asan: deps-linux
	@cmake --preset linux-asan >/dev/null
	@cmake --build --preset linux-asan -j $(JOBS)

# A tree configured once reconfigures itself when a CMakeLists.txt changes,
# so on a built tree the program starts at once.
run: deps-linux
	@test -f build/linux/CMakeCache.txt || cmake --preset linux >/dev/null
	@cmake --build --preset linux -j $(JOBS) --target qm47_program
	./build/linux/qm47

demo: deps-linux
	@test -f build/linux/CMakeCache.txt || cmake --preset linux >/dev/null
	@cmake --build --preset linux -j $(JOBS) --target qm47_program qm47_device_program
	@scripts/demo

analyze: build-linux build-win32 deps-analysis
	@scripts/analyze build/linux build/win32

# The Debian package and the Windows zip, in build/linux/package. The zip
# takes QM47.exe from build/win32.
package: build-win32 build-linux deps-package
	@cmake --build --preset linux --target package qm47_win32_zip

# Start-up, click latency, bursts and footprint of both programs, each beside
# its floors and the peers (cutecom, gtkterm): a table, and
# build/bench/results.json. BENCH_QUICK=1 for fewer runs.
bench: deps-bench configure-linux configure-win32
	@cmake --build --preset win32 -j $(JOBS) --target qm47_program
	@cmake --build --preset linux -j $(JOBS) --target qm47_bench qm47_floor_win32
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
