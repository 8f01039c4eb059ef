# make run: build the program and the sample WAD, and list the sample.
# make test: build and run the whole test suite, plainly and under
#            AddressSanitizer and UndefinedBehaviorSanitizer, with warnings
#            as errors.
# make bench: time -e and -n on the build's disk and in memory against dd,
#             -l against cat of its output (RUNS=n runs of each) and check
#             peak memory.
# make package: build the .deb in $(BUILD) (make deb) and the Windows zip
#               in $(WINDOWS_BUILD) (make zip), each the same bytes from the
#               same commit.
# make windows: cross-build the Windows console program,
#               $(WINDOWS_BUILD)/lumpjack.exe, with warnings as errors.
# Each builds only what it needs; BUILD, SANITIZE_BUILD and WINDOWS_BUILD
# name the folders.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RUNS ?= 11
# The packages' time stamps: those of the last commit or, without git, of
# the changelog's latest entry. CPack gives the .deb's own members the
# modes of its work files, hence the fixed umask below.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || \
	dpkg-parsechangelog -l packaging/changelog -STimestamp)

# CMake's own progress lines stay; the makes it runs do not announce every
# folder they enter and leave.
MAKEFLAGS += --no-print-directory

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
SANITIZE_CONFIGURE = cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	-DCMAKE_CXX_COMPILER=clang++ -DLUMPJACK_SANITIZE=ON -DLUMPJACK_WERROR=ON
BUILD_ALL = cmake --build $(BUILD) -j $(JOBS)
# A cross build: the sample's generator is built for this machine, so no
# emulator runs in it. Wine is for the tests alone.
WINDOWS_CONFIGURE = cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake -DLUMPJACK_WERROR=ON
WINDOWS_BUILD_ALL = cmake --build $(WINDOWS_BUILD) -j $(JOBS)

.PHONY: all run test bench package deb zip windows clean

all:
	$(CONFIGURE)
	$(BUILD_ALL)

# q at a page prompt ends the listing with status 255, as the program has
# always ended so; that is the user's choice, not a failure of make run.
# The sample is first listed into /dev/null, where no prompt waits, so that
# a program that cannot list it still fails the target.
run:
	sh tools/setup.sh run
	$(CONFIGURE)
	$(BUILD_ALL) --target lumpjack sample
	cd $(BUILD) && ./lumpjack sample.wad -l > /dev/null
	cd $(BUILD) && ./lumpjack sample.wad -l || [ $$? -eq 255 ]

# The suite's programs are outside "all"; they are built here, with the
# installed files that the checks of the install and the package need.
# The Windows build comes first: its zip is checked with the Linux build.
test:
	sh tools/setup.sh test
	$(WINDOWS_CONFIGURE)
	$(WINDOWS_BUILD_ALL)
	$(CONFIGURE) -DLUMPJACK_WERROR=ON -DLUMPJACK_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD))
	$(BUILD_ALL) --target all test_suite
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(SANITIZE_CONFIGURE) -DLUMPJACK_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD))
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target all test_suite
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)
	sh tests/wine_leg.sh $(BUILD) $(WINDOWS_BUILD) $(JOBS)

bench:
	sh tools/setup.sh bench
	$(CONFIGURE)
	$(BUILD_ALL) --target lumpjack bench_inputs bench_pair
	sh tools/bench.sh $(BUILD)/lumpjack $(BUILD)/bench_inputs $(BUILD)/bench_pair $(RUNS)

package: deb zip

deb:
	sh tools/setup.sh deb
	$(CONFIGURE)
	$(BUILD_ALL)
	cd $(BUILD) && umask 022 && SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) cpack -G DEB

zip:
	sh tools/setup.sh zip
	$(WINDOWS_CONFIGURE)
	SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) $(WINDOWS_BUILD_ALL) --target all zip

windows:
	sh tools/setup.sh windows
	$(WINDOWS_CONFIGURE)
	$(WINDOWS_BUILD_ALL)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(WINDOWS_BUILD)
