# The two set-up commands: `make run` builds and starts the program,
# `make test` builds everything and runs the whole test suite.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test bench microbench clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/tarvila

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole program on a million cities against cat, cp and sqlite3; needs
# hyperfine and sqlite3. CITIES=<n> sets the size of the list.
bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tarvila_make_cities
	bench/whole_program.sh $(BUILD_DIR) $(CITIES)

# Micro-benchmarks of the hot pieces; they need Google Benchmark (libbenchmark-dev).
microbench: build
	$(BUILD_DIR)/tarvila_sort_benchmark

clean:
	rm -rf $(BUILD_DIR)

# The Windows program, cross-compiled with mingw-w64 (g++-mingw-w64-x86-64-posix).
WINDOWS_BUILD_DIR ?= build-windows

.PHONY: windows test-windows

$(WINDOWS_BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo

windows: $(WINDOWS_BUILD_DIR)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS) --target tarvila

# Its unit tests and the end-to-end suite under wine; skipped, with a message,
# where the cross compiler or wine is missing. `make test` runs them too.
test-windows: build
	JOBS=$(JOBS) tools/windows_tests.sh $(BUILD_DIR) $(WINDOWS_BUILD_DIR)

test: test-windows
