# Quillet: every set-up step goes through here, so that a fresh Debian 12
# machine needs only `make run` or `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=

.PHONY: all deps configure build run demo test bench format clean

all: build

deps:
	@./tools/setup/deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR)

run: build
	./$(BUILD_DIR)/src/quillet

# Starts the application against a local model repository that serves the
# generated test model, so it runs with no internet at all.
demo: build
	./tools/demo/run_demo.sh $(BUILD_DIR)

test: build
	./tests/harness/run_with_servers.sh $(BUILD_DIR) \
		ctest --test-dir $(BUILD_DIR) --output-on-failure --timeout 300 $(CTEST_ARGS)

bench: build
	./tools/bench/run_benchmarks.sh $(BUILD_DIR)

format:
	find src tests tools native -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
