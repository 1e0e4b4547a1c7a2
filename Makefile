# Thin wrapper over CMake so that a fresh checkout needs one command to run
# the client and one to run the tests.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test test-sanitize bench install clean

all:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: all
	./$(BUILD)/bin/velt

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DVELT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

bench: all
	python3 bench/run.py --build $(BUILD)

install: all
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf build build-sanitize
