# QM47: `make run` starts the program, `make test` builds and runs every test.
# Each target first installs everything it needs in one call of
# scripts/install-deps (so sudo asks once, if at all, before anything is
# built), then builds only what it runs (scripts/build; a second build of an
# up-to-date tree runs nothing).

JOBS ?= $(shell nproc)
export JOBS
# The builds are make within make: their "Entering directory" lines say nothing.
MAKEFLAGS += --no-print-directory

.PHONY: build build-linux build-win32 build-win32-tests build-asan run demo test analyze bench package

build:
	@scripts/install-deps run test win32
	@scripts/build win32
	@scripts/build linux

build-linux:
	@scripts/install-deps run test
	@scripts/build linux

# QM47.exe, by the win32 thread model's compiler.
build-win32:
	@scripts/install-deps win32
	@scripts/build win32

# The Windows test programs, by the posix model's compiler that GoogleTest needs.
build-win32-tests:
	@scripts/install-deps win32
	@scripts/build win32-tests

# The Linux tests under AddressSanitizer and UndefinedBehaviorSanitizer.
build-asan:
	@scripts/install-deps run test
	@scripts/build linux-asan

# Only the program: a tree configured here first has no tests and no bench,
# so running needs none of their packages. On a built tree the program starts
# at once.
run:
	@scripts/install-deps run
	@scripts/build --program-only linux qm47_program
	./build/linux/qm47

demo:
	@scripts/install-deps run demo
	@scripts/build --program-only linux qm47_program qm47_device_program
	@scripts/demo

analyze:
	@scripts/install-deps run test win32 analysis
	@scripts/run-tests analysis

# The Debian package and the Windows zip, in build/linux/package. The zip
# takes QM47.exe from build/win32.
package:
	@scripts/install-deps run test win32 package
	@scripts/build win32
	@scripts/build linux package qm47_win32_zip

# Start-up, click latency, bursts and footprint of both programs, each beside
# its floors and the peers (cutecom, gtkterm): a table, and
# build/bench/results.json. BENCH_QUICK=1 for fewer runs.
# The peers are each optional: one that cannot be installed is reported, and
# the bench says it is missing.
bench:
	@scripts/install-deps run test win32 bench peers
	@scripts/build win32 qm47_program
	@scripts/build linux qm47_bench qm47_floor_win32
	BENCH_QUICK=$(BENCH_QUICK) ./build/linux/bench/qm47-bench --exe build/win32/QM47.exe --out build/bench/results.json

# Every tree built, then every suite run to its end (scripts/run-tests): the
# analysis, the Linux tree's tests (its Wine end-to-end tests drive
# build/win32's QM47.exe; its package tests check the Debian package with
# lintian and desktop-file-validate and put QM47.exe into the zip; its serial
# driver tests boot a QEMU guest and run alone), QM47.exe's checks, the
# Windows test programs under Wine, and the unit, POSIX, fault and signal
# tests under the sanitizers, where any report fails. One summary closes the
# run: every failure of every suite, every skip with its reason.
test:
	@scripts/install-deps run test win32 analysis package guest
	@scripts/run-tests
