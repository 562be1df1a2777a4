# make run: install what is missing, build, start the client (under Xvfb when
# there is no display). make test: install, build, run every test.
JOBS ?= $(shell nproc)
CMAKE_FLAGS := $(if $(CI),-DLUMIVANE_WERROR=ON,)

.PHONY: deps build run test test-unit test-asan test-tsan test-win format-check bench clean

deps:
	./scripts/install-deps

build: deps
	cmake --preset default $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

run: build
	./scripts/run-client

test: build
	$(MAKE) format-check
	ctest --test-dir build --output-on-failure -j 4
	$(MAKE) test-asan
	$(MAKE) test-tsan
	$(MAKE) test-win

test-asan: deps
	cmake --preset asan $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS) --target lumivane_tests
	ctest --test-dir build-asan --output-on-failure -L unit -j $(JOBS)

# The unit and flow tests under ThreadSanitizer: channels, the shell's
# hand-over to the main thread, replies and print jobs cross threads.
test-tsan: deps
	cmake --preset tsan $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target lumivane_tests
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp $(TSAN_OPTIONS)" \
	  ctest --test-dir build-tsan --output-on-failure -L unit -j $(JOBS)

test-win: deps
	./scripts/test-win

format-check: deps
	./scripts/format-check

bench: build
	./bench/run-all

clean:
	rm -rf build build-asan build-tsan build-win
