# Thin wrapper: each goal installs missing Debian packages, configures and builds in build/.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run demo test bench clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/window/viralon

demo: build
	@bash scripts/demo $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@bash bench/run $(BUILD_DIR)
	@bash bench/throughput $(BUILD_DIR)
	@bash bench/window $(BUILD_DIR)
	@bash bench/idle $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
