# Thin wrapper over CMake so that a fresh checkout needs one command to run
# the client and one to run the tests.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz
DEB_BUILD ?= build-deb

.PHONY: all run test test-sanitize fuzz bench install deb clean

all:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: all
	./$(BUILD)/bin/velt

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DVELT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS;
# FUZZ_FLAGS go to every run (see the README for a longer campaign).
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DVELT_FUZZ=ON -DVELT_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_FLAGS)

bench: all
	python3 bench/run.py --build $(BUILD)

install: all
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

# The Debian packages velt, libveltscript1 and libveltscript-dev, each as
# NAME_VERSION_ARCH.deb, built in DEB_BUILD from a tree of its own: the
# packages install under /usr, the libraries in the multiarch folder, which
# the other trees (prefix /usr/local) do not.
deb:
	cmake -S . -B $(DEB_BUILD) -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELT_TESTS=OFF
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

clean:
	rm -rf build build-sanitize build-fuzz build-deb
