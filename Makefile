# Front door: `make run` starts the program, `make test` runs every test.
# Both install the Debian and Node.js packages they need first.
.PHONY: all deps node-deps build run test test-unit test-sanitize test-windows test-package deb windows-installer fuzz-long bench soak soak-windows release install clean

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=

all: build

deps:
	@scripts/ensure-deps.sh

node-deps: deps
	@if [ ! -f tests/node_modules/.package-lock.json ] || [ tests/package-lock.json -nt tests/node_modules/.package-lock.json ]; then \
	  npm ci --prefix tests --no-audit --no-fund; fi

build: deps
	cmake --preset dev >/dev/null
	cmake --build build/dev -j $(JOBS)

# The program and what it needs, not the tests.
run: deps
	cmake --preset dev >/dev/null
	cmake --build build/dev -j $(JOBS) --target tovra
	@scripts/run.sh build/dev/tovra

test: deps node-deps
	cmake --preset test
	cmake --build build/test -j $(JOBS)
	ctest --test-dir build/test --output-on-failure --no-tests=error -j $(JOBS) -LE display
	ctest --test-dir build/test --output-on-failure --no-tests=error -L display
	$(MAKE) test-package
	$(MAKE) test-sanitize
	$(MAKE) test-windows

test-sanitize: deps
	cmake --preset sanitize
	cmake --build build/sanitize -j $(JOBS)
	ctest --test-dir build/sanitize --output-on-failure --no-tests=error -j $(JOBS)

# The Debian package from the release build, build/release/tovra_<version>_<arch>.deb.
deb: deps
	cmake --preset release
	cmake --build build/release -j $(JOBS) --target deb

# The package's tests: lintian, the metadata validators, its file list, and
# the install into a fresh Debian 12 root (as root).
test-package: deb
	ctest --test-dir build/release --output-on-failure --no-tests=error -L package

# The Windows leg: the same logic and unit tests cross-built with mingw-w64
# and run under Wine (a private prefix in build/windows/wine), then the Win32
# backend's tests on a virtual display.
test-windows: deps
	cmake --preset windows
	cmake --build build/windows -j $(JOBS)
	ctest --test-dir build/windows --output-on-failure --no-tests=error -j $(JOBS) -LE display
	ctest --test-dir build/windows --output-on-failure --no-tests=error -L display

# The Windows installer, build/windows/Tovra_<version>_x64-setup.exe.
windows-installer: deps
	cmake --preset windows
	cmake --build build/windows -j $(JOBS) --target windows-installer

# A longer fuzzing session than the one `make test` runs.
fuzz-long: deps
	cmake --preset sanitize
	cmake --build build/sanitize -j $(JOBS)
	scripts/fuzz.sh build/sanitize 600

release: deps
	cmake --preset release
	cmake --build build/release -j $(JOBS)

bench: release node-deps
	scripts/bench.sh build/release
	scripts/bench.sh build/release --network
	scripts/bench.sh build/release --idle

# A day of use in minutes: thousands of cycles of a long day against the
# release build, with the process tree sampled every 100, then the Windows
# build's smaller soak under Wine (neither is part of `make test`).
soak: deps node-deps
	scripts/soak.sh $(SOAK_OPTIONS)
	$(MAKE) soak-windows

soak-windows: deps node-deps
	scripts/soak.sh --windows $(SOAK_WINDOWS_OPTIONS)

# The same files the package holds (one list: the install rules).
install: deps
	cmake --preset release
	cmake --build build/release -j $(JOBS) --target tovra_install_files
	DESTDIR=$(DESTDIR) cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build
