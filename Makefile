# Quillet: every set-up step goes through here, so that a fresh Debian 12
# machine needs only `make run` or `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
# whisper.cpp is built once here and shared by every build folder (build,
# build-asan), so that a clean rebuild of Quillet does not rebuild it.
DEPS_DIR ?= $(CURDIR)/.cache/deps

.PHONY: all deps configure build run demo test bench format clean install package

all: build

deps:
	@./tools/setup/deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUILLET_DEPS_DIR=$(DEPS_DIR) \
		-DQUILLET_PACKAGE_DIR=$(CURDIR)/$(PACKAGE_DIR) $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR)

# Builds only the application, not the tests, so that a first run is short.
run: configure
	cmake --build $(BUILD_DIR) --target quillet
	./$(BUILD_DIR)/src/quillet

# Installs the program, its bridge library, the desktop entry and the icon
# under PREFIX (/usr/local unless given; sudo for a system folder).
PREFIX ?= /usr/local
install: configure
	cmake --build $(BUILD_DIR) --target quillet whisper_bridge quillet_man_page
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Builds quillet_<version>_<arch>.deb in a clean Debian 12 build root kept in
# PACKAGE_DIR (debootstrap and chroot: root, or sudo).
PACKAGE_DIR ?= build-package
package: deps
	./tools/package/build_deb.sh $(PACKAGE_DIR)

# Starts the application against a local model repository that serves the
# generated test model, so it runs with no internet at all.
demo: build
	./tools/demo/run_demo.sh $(BUILD_DIR)

test: build
	./tests/harness/run_with_servers.sh $(BUILD_DIR) \
		ctest --test-dir $(BUILD_DIR) --output-on-failure --timeout 300 $(CTEST_ARGS)

bench: build
	./tools/bench/run_benchmarks.sh $(BUILD_DIR)

format: deps
	./tools/check_format.sh --fix

clean:
	rm -rf $(BUILD_DIR)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# in its own folder. Debug keeps Qt's own container checks on; -O1 keeps the
# timed tests within their limits. Any report fails the test that triggered it.
# Leak checking is off: what it finds at exit is memory that libdbus, Mesa's GL
# drivers (unloaded by then, so their frames have no names), Qt's thread pool
# and whisper.cpp after a failed model load keep, not ours.
ASAN_BUILD_DIR ?= build-asan
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=0:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: asan tidy

$(ASAN_BUILD_DIR)/build.ninja:
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DQUILLET_DEPS_DIR=$(DEPS_DIR) $(CMAKE_FLAGS)

asan: deps $(ASAN_BUILD_DIR)/build.ninja
	cmake --build $(ASAN_BUILD_DIR)
	$(SANITIZER_ENV) ./tests/harness/run_with_servers.sh $(ASAN_BUILD_DIR) \
		ctest --test-dir $(ASAN_BUILD_DIR) --output-on-failure --timeout 300 -E '^check_format$$' -LE package $(CTEST_ARGS)

# clang-tidy over src with the checks in .clang-tidy; not part of `make test`.
tidy: build
	run-clang-tidy-14 -quiet -j $$(nproc) -p $(BUILD_DIR) '^$(CURDIR)/src/'
