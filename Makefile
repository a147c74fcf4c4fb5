# make run   - install dependencies, build optimised, start the program
# make test  - install dependencies, build with ASan+UBSan in build/test, run ctest (listing
#              anything the tests leave behind)
# make tsan  - build with ThreadSanitizer in build/tsan, run the threaded suites
# make bench - build and run the benchmarks (optimised)
# make fuzz  - build the libFuzzer targets with clang and run each over its seeds, then for
#              FUZZ_SECONDS (0: the seeds only)

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
FUZZ_JOBS ?= 1
CMAKE_FLAGS ?=
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: all deps build run test tsan bench bench-build fuzz depcheck clean

all: build

deps:
	@scripts/install-deps

build/release/build.ninja: | deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS)

run: build
	@scripts/run-program build/release

build/test/build.ninja: | deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVAN_SANITIZE=ON $(CMAKE_FLAGS)

# The suite runs with TMPDIR and HOME at fresh folders and lists what the tests leave behind.
test: deps build/test/build.ninja
	cmake --build build/test -j $(JOBS)
	scripts/run-tests-clean build/test -j $(JOBS) $(CTEST_FLAGS)

build/tsan/build.ninja: | deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVAN_TSAN=ON $(CMAKE_FLAGS)

# The suites that start threads, under ThreadSanitizer (by hand; not part of CI).
tsan: deps build/tsan/build.ninja
	cmake --build build/tsan -j $(JOBS) --target threaded-tests
	cd build/tsan && ctest --output-on-failure -j $(JOBS) -L threads $(CTEST_FLAGS)

build/deps/build.ninja: | deps
	cmake -S . -B build/deps -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVAN_CHECK_DEPS=ON $(CMAKE_FLAGS)

# Every component as a shared library with --no-undefined: proves the DEPS lists.
depcheck: deps build/deps/build.ninja
	cmake --build build/deps -j $(JOBS)

build/bench/build.ninja: | deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVAN_TESTS=OFF -DSORVAN_BENCH=ON $(CMAKE_FLAGS)

bench-build: deps build/bench/build.ninja
	cmake --build build/bench -j $(JOBS) --target benches

bench: bench-build
	@for b in build/bench/bench/bench_*; do [ -x "$$b" ] || continue; echo "== $$b"; "$$b" || exit 1; done

build/fuzz/build.ninja: | deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVAN_FUZZ=ON $(CMAKE_FLAGS)

fuzz: deps build/fuzz/build.ninja
	cmake --build build/fuzz -j $(JOBS) --target fuzzers
	@scripts/run-fuzzers build/fuzz/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

clean:
	rm -rf build
