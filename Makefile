# QM47: `make run` starts the program, `make test` builds and runs every test.
# Each target installs what it needs first (scripts/install-deps).

JOBS ?= $(shell nproc)
CTEST = ctest --output-on-failure -j $(JOBS) --timeout 300

.PHONY: build build-linux run demo test deps-linux

build: build-linux

deps-linux:
	@scripts/install-deps linux

build-linux: deps-linux
	@cmake --preset linux >/dev/null
	@cmake --build --preset linux -j $(JOBS)

run: build-linux
	./build/linux/qm47

demo: build-linux
	@scripts/demo

test: build
	$(CTEST) --preset linux
