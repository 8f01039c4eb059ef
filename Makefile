# make run: build the program and list the sample WAD.
# make test: build and run the whole test suite, plainly and under
#            AddressSanitizer and UndefinedBehaviorSanitizer.
# make bench: time -e, -n and -l on large inputs against dd and cat
#             (RUNS=n for the number of runs per figure).
# make package: build a .deb in build/.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test bench package clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: all
	cd $(BUILD) && ./lumpjack sample.wad -l

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DLUMPJACK_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: all
	$(BUILD)/lumpjack_bench $(BUILD)/lumpjack $(or $(RUNS),11)

package: all
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
