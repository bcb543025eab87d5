# Thin wrapper: each goal installs missing Debian packages, configures and builds in build/.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
PLAIN_DIR ?= build-plain
JOBS ?= $(shell nproc)
SANITIZERS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

.PHONY: all deps configure build run demo test bench fuzz package clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/app/viralon

demo: build
	@bash scripts/demo $(BUILD_DIR)

# Every test, then every test again built with AddressSanitizer and UndefinedBehaviorSanitizer,
# where any report fails the test it comes from; and the conversion tests built without the
# vector kernels, where every conversion runs the plain per-character steps.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(PLAIN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIRALON_VECTOR_KERNELS=OFF \
	    -DVIRALON_BUILD_BENCHMARKS=OFF
	cmake --build $(PLAIN_DIR) -j $(JOBS) --target conversion_tests viralon-convert
	$(PLAIN_DIR)/tests/conversion/conversion_tests --gtest_brief=1
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DVIRALON_BUILD_BENCHMARKS=OFF \
	    -DCMAKE_CXX_FLAGS="$(SANITIZERS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZERS)"
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	    ctest --output-on-failure -j $(JOBS)

# The benchmarks need Google Benchmark; the build turns them on only here.
bench: configure
	cmake -S . -B $(BUILD_DIR) -DVIRALON_BUILD_BENCHMARKS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	@bash bench/run $(BUILD_DIR)
	@bash bench/throughput $(BUILD_DIR)
	@bash bench/window $(BUILD_DIR)
	@bash bench/idle $(BUILD_DIR)
	@bash bench/pastes $(BUILD_DIR)
	@bash bench/layout-accuracy $(BUILD_DIR)
	@bash bench/shortcuts $(BUILD_DIR)

package: build
	cd $(BUILD_DIR) && cpack

fuzz: deps
	@bash scripts/fuzz

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(PLAIN_DIR) build-fuzz
