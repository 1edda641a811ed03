# Entry points on a fresh Debian 12 machine:
#   make run      installs what is missing, builds the program alone and starts it
#                 (ARGS="--verbose" passes options on)
#   make test     installs what is missing, builds everything and runs every test,
#                 the check of the Debian package among them
#   make package  builds nivaro_<version>_amd64.deb in the build folder
# All are incremental: a second run only rebuilds what changed.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build build-program run package test test-asan bench clean

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The program and what it links; no tests, benchmarks or tools.
build-program: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target nivaro

run: build-program
	$(BUILD)/src/app/nivaro $(ARGS)

package: build
	cmake --build $(BUILD) --target package

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DNIVARO_CORE_ONLY=ON -DNIVARO_SANITIZE=ON -DNIVARO_BENCH=OFF

# The window-free core tests once more under AddressSanitizer and UBSan.
test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) -L unit --output-on-failure -j $(JOBS)

test: build test-asan package
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/*/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
