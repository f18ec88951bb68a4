# make run   install what is missing, build, and start the demo with the bundled character
# make test  install what is missing, build normally and with ASan+UBSan, run every test (the second
#            build keeps bones in the 2D texture the browser needs, so its drawing is tested natively too)
# make tool  also install Assimp and build character-model with its importer
# make bench build and run the benchmarks, the platform side by side with its peer engine last
# make soak  run the demo for 100,000 frames with random keys, headless and in Xvfb: memory, speed
# make fuzz  build the libFuzzer targets (the .X reader, the whole model pipeline) with clang, run each 40 s
# make install PREFIX=DIR  install the demo (menu entry, icons), its data and the library into DIR
# make package             build the Debian packages (build/*.deb) of the same
# make windows       cross-build the Windows package (build-windows/character-demo-windows.zip)
# make test-windows  the Windows build's tests and its package end to end, under Wine on Xvfb
# make web           build the demo as a web page (build-web/character-demo-web/)
# make serve-web     serve that page on this machine and print its address
# make test-web      the web build's tests under node and its page in headless chromium
# make test-stress   the Linux suites (normal, ASan) 20 times and the Windows tests 10 times,
#                    each beside a load on every core: no test may fail on a busy machine
#
# Each target installs the Debian packages it needs (its lists below);
# `tools/install-packages.sh --all` installs every list at once.

JOBS ?= $(shell nproc)
# Tests run side by side, but no more of them than there are cores (and at
# most 8): each draws with a software rasteriser that wants every core, and
# on a small machine eight at once make the slowest wait out their deadlines.
TEST_JOBS ?= $(shell n=$$(nproc); [ $$n -gt 8 ] && n=8; echo $$n)

# Build and run the demo
BUILD_PACKAGES = build-essential cmake pkg-config libsdl2-dev libepoxy-dev libglm-dev \
  zlib1g-dev libstb-dev libx11-dev libgl1-mesa-dri
# Debian packages: dpkg-shlibdeps (dpkg-dev) finds their dependencies, with file
PACKAGE_PACKAGES = dpkg-dev file
# The model tool's importer (glTF, FBX, Collada, ... through Assimp); the
# demo and the tool's other commands do without it
TOOL_PACKAGES = libassimp-dev
# Tests and benchmarks: GoogleTest (with gmock) and Benchmark, headless GL, a
# virtual X server, input and capture tools, the .X oracle and its sample
# models, the fuzzer (clang reaches its runtime and LLVM's symbolizer only
# through Recommends, so they are named), GNU time for the whole-process
# figures, the desktop entry's and metainfo's validators, and a real
# launcher of desktop entries (GLib's gio)
TEST_PACKAGES = libgtest-dev libgmock-dev googletest libbenchmark-dev \
  xvfb xauth libegl-mesa0 libegl1 xdotool imagemagick x11-apps \
  libx11-dev libxtst-dev libassimp-dev assimp-testmodels \
  clang-14 libfuzzer-14-dev libclang-rt-14-dev llvm-14 time \
  desktop-file-utils appstream libglib2.0-bin
# The benchmarks' peer engine, drawing the same models side by side
BENCH_PACKAGES = libirrlicht-dev

# Windows: the cross compiler, what builds SDL2, libepoxy, zlib and
# GoogleTest from Debian's source packages, Wine for the character generator
# (and its `wine` command, to try the package), zip for the package
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  cmake ninja-build meson pkg-config dpkg-dev bzip2 xz-utils libglm-dev libstb-dev wine64 wine zip
# Its tests: a virtual X server, window input, image comparison, unzip, and
# the .X sample models the reader's tests open
WINDOWS_TEST_PACKAGES = xvfb xauth libgl1-mesa-dri xdotool imagemagick unzip assimp-testmodels

# The web: Debian's emscripten (with its node), what builds SDL2, zlib and
# GoogleTest from Debian's source packages, the host's glm and stb headers,
# python3 to serve the page
WEB_PACKAGES = emscripten cmake ninja-build pkg-config dpkg-dev xz-utils libglm-dev libstb-dev python3
# Its tests: Debian's chromium (SwiftShader's WebGL 2), image comparison, and
# npm for puppeteer-core, unless a node from elsewhere brought its own npm
# (Debian's would want Debian's node in its place)
WEB_TEST_PACKAGES = chromium imagemagick
WEB_NPM_PACKAGES = npm
WEB_PORT ?= 8080

.PHONY: run test bench soak build tool deps test-deps bench-deps clean fuzz windows test-windows install package \
  test-stress web serve-web test-web

# exec: the demo itself is make's child, so Ctrl+C, which it handles as a
# clean close, is not reported by make as an interrupted recipe.
run: deps build
	cd build/demo && exec ./character-demo

# The demo alone needs no test packages; `make test` turns the tests back on.
build:
	cmake --preset default -DPLATFORM_TESTS=OFF -DPLATFORM_BENCHMARKS=OFF >/dev/null
	cmake --build --preset default -j $(JOBS)

tool: deps
	@tools/install-packages.sh $(TOOL_PACKAGES)
	cmake --preset default -DPLATFORM_TESTS=OFF -DPLATFORM_BENCHMARKS=OFF >/dev/null
	cmake --build --preset default --target character-model -j $(JOBS)

test: deps test-deps
	cmake --preset default -DPLATFORM_TESTS=ON -DPLATFORM_BENCHMARKS=ON >/dev/null
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(TEST_JOBS)
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(TEST_JOBS)

PREFIX ?= /usr/local
# The build to install (the tests install theirs)
BUILD_DIR ?= build
# Handed to the shell as they were given, whatever letters they hold
# (spaces, quotes, a $): as variables of its environment, not recipe text.
install: export INSTALL_PREFIX = $(value PREFIX)
install: export INSTALL_BUILD_DIR = $(value BUILD_DIR)
install: deps build
	cmake --install "$$INSTALL_BUILD_DIR" --prefix "$$INSTALL_PREFIX"

package: deps build
	@tools/install-packages.sh $(PACKAGE_PACKAGES)
	cd build && cpack
	@ls build/*.deb

bench: deps test-deps bench-deps
	cmake --preset default -DPLATFORM_TESTS=ON -DPLATFORM_BENCHMARKS=ON -DPLATFORM_BENCH_PEER=ON >/dev/null
	cmake --build --preset default -j $(JOBS)
	bench/run.sh

soak: deps test-deps
	cmake --preset default -DPLATFORM_TESTS=ON -DPLATFORM_BENCHMARKS=ON >/dev/null
	cmake --build --preset default -j $(JOBS)
	bench/soak.sh build

deps:
	@tools/install-packages.sh $(BUILD_PACKAGES)

test-deps:
	@tools/install-packages.sh $(TEST_PACKAGES)

bench-deps:
	@tools/install-packages.sh $(BENCH_PACKAGES)

# Crash reports name functions and lines (llvm-14 has no unversioned symbolizer).
fuzz: export ASAN_SYMBOLIZER_PATH = /usr/bin/llvm-symbolizer-14
# Each fuzz target runs this long: the reader alone, then the whole pipeline
# a loaded model goes through (seeded with every fixture model).
FUZZ_SECONDS ?= 40
FUZZ_OPTIONS = -max_len=16384 -rss_limit_mb=1024 -malloc_limit_mb=512 \
  -timeout=10 -print_final_stats=1 -dict=tests/xfile/fuzz_xfile.dict
fuzz: deps test-deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz --target fuzz_xfile fuzz_pipeline -j $(JOBS)
	tests/xfile/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS) -- $(FUZZ_OPTIONS) \
	  -- build-fuzz/tests/fuzz_xfile build-fuzz/xfile-corpus tests/xfile/fixtures \
	  -- build-fuzz/tests/fuzz_pipeline build-fuzz/pipeline-corpus tests/xfile/fixtures \
	  tests/render/fixtures tests/model/fixtures tests/controller/fixtures tests/e2e/fixtures

windows:
	@tools/install-packages.sh $(WINDOWS_PACKAGES)
	tools/windows/build.sh $(JOBS)

# The end-to-end run compares the Windows build's frames with the Linux build's.
test-windows: deps build windows
	@tools/install-packages.sh $(WINDOWS_TEST_PACKAGES)
	tools/windows/test.sh

# Rounds of each; STRESS_LINUX=2 STRESS_WINDOWS=1 for a quick look.
STRESS_LINUX ?= 20
STRESS_WINDOWS ?= 10
test-stress: deps test-deps windows
	@tools/install-packages.sh $(WINDOWS_TEST_PACKAGES)
	cmake --preset default -DPLATFORM_TESTS=ON -DPLATFORM_BENCHMARKS=ON >/dev/null
	cmake --build --preset default -j $(JOBS)
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	tests/stress.sh $(STRESS_LINUX) $(STRESS_WINDOWS) $(TEST_JOBS)

web:
	@tools/install-packages.sh $(WEB_PACKAGES)
	tools/web/build.sh $(JOBS)

# Any static web server serves the page; this one is Python's, on this machine only.
serve-web: web
	@echo "web: the demo is at http://localhost:$(WEB_PORT)/ (Ctrl+C stops the server)"
	exec python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build-web/character-demo-web

# The page's frames are compared with the Linux build's.
test-web: deps build web
	@tools/install-packages.sh $(WEB_TEST_PACKAGES) $(if $(shell command -v npm),,$(WEB_NPM_PACKAGES))
	tools/web/test.sh

clean:
	rm -rf build build-asan build-fuzz build-windows build-web
