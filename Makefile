# The two set-up commands: `make run` builds and starts the program,
# `make test` builds everything and runs the whole test suite.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test bench clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/tarvila

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) sanitize-test

# Micro-benchmarks; they need Google Benchmark (libbenchmark-dev).
bench: build
	$(BUILD_DIR)/tarvila_sort_benchmark

clean:
	rm -rf $(BUILD_DIR)

# The whole test suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the end-to-end tests then run the instrumented
# program. `make test` runs it after the plain build's tests.
SANITIZE_DIR ?= build-sanitize

.PHONY: sanitize-test

$(SANITIZE_DIR)/CMakeCache.txt:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVILA_SANITIZE=ON

sanitize-test: $(SANITIZE_DIR)/CMakeCache.txt
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)
