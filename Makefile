# Finer targets beside ./run.sh and ./test.sh. Programs land in build/bin/.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# 1 adds the large benchmark cases: 100,000 nested and 1,000,000 files, a 4 GiB file (a much longer run).
BENCH_LARGE ?= 0

.PHONY: build test bench fuzz package tidy clean

build:
	scripts/install-deps.sh build test
	cmake -S . -B build -DZC_BUILD_TESTS=ON
	cmake --build build -j $(JOBS)

test: build
	cd build && QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 ctest --output-on-failure -j $(JOBS)

bench:
	scripts/install-deps.sh build bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZC_BUILD_TESTS=OFF -DZC_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	BENCH_LARGE=$(BENCH_LARGE) bench/run-all.sh build-bench/bin

fuzz:
	scripts/install-deps.sh build fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZC_WITH_GUI=OFF \
		-DZC_BUILD_TESTS=OFF -DZC_BUILD_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run-all.sh build-fuzz/bin $(FUZZ_SECONDS)

package:
	JOBS=$(JOBS) scripts/make-package.sh

# Functions too complex to follow: fails on any (the threshold is in .clang-tidy).
tidy:
	scripts/install-deps.sh build tidy
	tools/check_complexity.sh

clean:
	rm -rf build build-bench build-fuzz build-package
