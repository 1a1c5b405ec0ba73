# The two set-up commands: `make run` builds and starts the program,
# `make test` builds everything and runs the whole test suite.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

# What `make test` and CI add to every build they configure: the tests, and
# warnings as errors, as we know the compiler there.
TEST_FLAGS = -DBUILD_TESTING=ON -DTARVILA_WERROR=ON

# $(call build_with_tests,<folder>,<build type>[,<more cmake flags>])
define build_with_tests
	cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(2) $(TEST_FLAGS) $(3)
	cmake --build $(1) -j $(JOBS)
endef

.PHONY: all build run tests-built test test-release sanitize-test test-windows windows fuzz check-format \
  bench microbench package lint-package package-windows check-package-windows clean

all: build

# The program alone needs no test framework: tests are built when GoogleTest
# is found, and always for `make test`.
$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tarvila
	$(BUILD_DIR)/tarvila

# The Debian package $(PACKAGE_DIR)/tarvila_<version>_amd64.deb, made from a
# Release build of the program alone, in a folder of its own: no tests, no
# benchmarks. It needs dpkg-dev, whose dpkg-shlibdeps reads the dependencies
# from the program. A folder already configured is used as it is: CI packages
# the Release build it has tested.
PACKAGE_DIR ?= build-package

$(PACKAGE_DIR)/CMakeCache.txt:
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON

package: $(PACKAGE_DIR)/CMakeCache.txt
	cmake --build $(PACKAGE_DIR) -j $(JOBS) --target package

# lintian's verdict on that package (needs lintian): any error, warning or
# pedantic finding but the accepted malformed-contact fails.
lint-package: package
	tools/lintian_check.sh $(PACKAGE_DIR)/tarvila_*_amd64.deb

# The suite as built, then under the sanitizers, then the Windows program's
# tests under wine (skipped, with a message, where mingw-w64 or wine is missing).
tests-built:
	$(call build_with_tests,$(BUILD_DIR),$(BUILD_TYPE))

test: tests-built
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) sanitize-test
	$(MAKE) test-windows

# Every C++ file as clang-format lays it out; BASE=<commit> checks only the
# files changed since it (BASE=main before merging a branch).
check-format:
	tools/format_check.sh $(BASE)

# The Release build a distributor makes, native and Windows, with its tests.
# CI runs it after `make test`.
RELEASE_DIR ?= build-release
WINDOWS_RELEASE_DIR ?= build-windows-release

test-release:
	$(call build_with_tests,$(RELEASE_DIR),Release)
	cd $(RELEASE_DIR) && ctest --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) BUILD_TYPE=Release tools/windows_tests.sh $(RELEASE_DIR) $(WINDOWS_RELEASE_DIR)

# The whole program on a million cities beside each session's floor (the
# least its work can cost, bench/floors.cpp) and against cat, cp and sqlite3;
# needs hyperfine, GNU time and sqlite3. CITIES=<n> sets the size of the list,
# RUNS=<n> the least number of runs, FIXED_RUNS=<n> the runs of each command
# on one city. SCALE=1 times it on 10^4 to 10^7 cities instead
# (SCALE_SIZES="<n> ..." for other sizes) to show how it grows with the list.
bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tarvila_make_cities tarvila_floors
	SCALE='$(SCALE)' SCALE_SIZES='$(SCALE_SIZES)' RUNS='$(RUNS)' FIXED_RUNS='$(FIXED_RUNS)' \
	  bench/whole_program.sh $(BUILD_DIR) $(CITIES)

# Micro-benchmarks of the hot pieces; they need Google Benchmark (libbenchmark-dev).
microbench: build
	$(BUILD_DIR)/tarvila_sort_benchmark
	$(BUILD_DIR)/tarvila_output_benchmark

# The whole test suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the end-to-end tests then run the instrumented
# program. `make test` runs it after the plain build's tests.
SANITIZE_DIR ?= build-sanitize

sanitize-test:
	$(call build_with_tests,$(SANITIZE_DIR),RelWithDebInfo,-DTARVILA_SANITIZE=ON)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

# Fuzzing with libFuzzer: clang builds the targets in their own folder, then
# each runs for FUZZ_SECONDS, JOBS of them at once (tools/run_fuzzers.sh).
# New inputs go to the build folder's corpus; the seeds in fuzz/corpus/ are
# only read, and fuzz/<target>.dict lends its words. Crashing inputs land in
# $(FUZZ_DIR)/artifacts/. The targets are the ones CMake lists in
# $(FUZZ_DIR)/fuzz_targets.txt.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= clang++-14

$(FUZZ_DIR)/CMakeCache.txt:
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DTARVILA_FUZZ=ON

fuzz: $(FUZZ_DIR)/CMakeCache.txt
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) tools/run_fuzzers.sh $(FUZZ_DIR)

# The Windows program, cross-compiled with mingw-w64 (g++-mingw-w64-x86-64-posix).
WINDOWS_BUILD_DIR ?= build-windows

$(WINDOWS_BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo

windows: $(WINDOWS_BUILD_DIR)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS) --target tarvila

# The Windows zip $(WINDOWS_PACKAGE_DIR)/tarvila-<version>-win64.zip, made from
# a Release build of the program alone in a folder of its own; a folder
# already configured is used as it is (CI zips the Windows Release build it
# has tested).
WINDOWS_PACKAGE_DIR ?= build-windows-package

$(WINDOWS_PACKAGE_DIR)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_PACKAGE_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF

package-windows: $(WINDOWS_PACKAGE_DIR)/CMakeCache.txt
	cmake --build $(WINDOWS_PACKAGE_DIR) -j $(JOBS) --target package

# The zip unpacked and its tarvila.exe run under wine: its file list, texts and
# version, and one session against the native program of $(BUILD_DIR)
# (tools/windows_package_check.sh; needs wine and the locale ru_RU.UTF-8).
check-package-windows: package-windows build
	tools/windows_package_check.sh $(WINDOWS_PACKAGE_DIR) $(BUILD_DIR)/tarvila

# Its unit tests and the end-to-end suite under wine, against the native
# build's end-to-end tests; skipped, with a message, where the cross compiler
# or wine is missing.
test-windows: tests-built
	JOBS=$(JOBS) BUILD_TYPE=$(BUILD_TYPE) tools/windows_tests.sh $(BUILD_DIR) $(WINDOWS_BUILD_DIR)

# Every build folder above.
clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(WINDOWS_BUILD_DIR) $(RELEASE_DIR) \
	  $(WINDOWS_RELEASE_DIR) $(PACKAGE_DIR) $(WINDOWS_PACKAGE_DIR)
