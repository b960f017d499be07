# Set-up and build on Debian: installs what is missing (as root or with sudo).
BUILD ?= build
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

DEBS := cmake ninja-build g++ make qt6-base-dev qt6-base-dev-tools libgl-dev \
        fonts-liberation2 fonts-dejavu-core fonts-symbola xvfb xauth xdotool imagemagick x11-utils \
        desktop-file-utils appstream dpkg-dev file \
        pkgconf liblcms2-dev libjpeg-dev zlib1g-dev libxcb1-dev libfontconfig-dev \
        qt6-image-formats-plugins libheif-dev libjxl-dev \
        at-spi2-core python3-pyatspi dbus-bin dbus-daemon dbus-x11 \
        fuse3 libfuse3-dev
BENCH_DEBS := libbenchmark-dev libjpeg-dev fuse3 libfuse3-dev
FUZZ_DEBS := clang libclang-rt-dev

.PHONY: all deps build run test test-plain test-asan test-tsan install uninstall package package-check corpus bench bench-startup reference fuzz clean

all: build

deps:
	@missing=$$(for p in $(DEBS) $(EXTRA_DEBS); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The program reads its Help texts from its working folder: run it in the
# build folder, where the build puts them beside the program.
run: build
	cd $(BUILD) && ./fotrina

# The whole suite runs twice: as built, then under AddressSanitizer and
# UndefinedBehaviorSanitizer (any report fails the run).
test: test-plain test-asan

test-plain: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

ASAN_BUILD ?= build-asan
SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" $(CMAKE_ARGS)

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(abspath tests/sanitizers/lsan.supp):print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

# The suite once more under ThreadSanitizer (any report fails the run). Our
# worker threads hand work and results over through standard locks, which it
# sees. Qt and the system libraries under it (GLib's event loop) are not
# built with it: what they allocate and free on their own threads, under
# their own invisible locks, is left out with ignore_noninstrumented_modules
# (it still sees every access our code makes). The suppressions file is
# empty; an entry there may name only Qt's own frames, never our code.
TSAN_BUILD ?= build-tsan
TSAN := -fsanitize=thread -fno-omit-frame-pointer
TSAN_OPTIONS := second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$(abspath tests/sanitizers/tsan.supp)
$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="$(TSAN)" -DCMAKE_EXE_LINKER_FLAGS="$(TSAN)" $(CMAKE_ARGS)

test-tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS=$(TSAN_OPTIONS) \
	  ctest --output-on-failure -j $(JOBS)

# Installs the program, its texts, menu entry, icons, AppStream file and man
# page under PREFIX; uninstall removes exactly what the last install put there.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	xargs -d '\n' rm -f -- < $(BUILD)/install_manifest.txt
	rm -f $(BUILD)/install_manifest.txt

# A Debian package in $(BUILD): fotrina_<version>_<arch>.deb, its
# dependencies found by dpkg-shlibdeps.
package: build
	cd $(BUILD) && cpack -G DEB

# Installs the package on this machine, starts it through its menu entry's
# Exec line under Xvfb, then purges it and checks that nothing is left.
package-check: package
	bash tests/install/deb_check.sh $(BUILD)/fotrina_$$(sed -n 's/^project(fotrina VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)_$$(dpkg --print-architecture).deb $(BUILD)/deb_check.png

# The optional check over sample pictures from public test suites, kept
# outside the repository (CORPUS, by default ../shared/corpus).
CORPUS ?= ../shared/corpus
corpus: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ./tests/corpuscheck $(abspath $(CORPUS))

# The slideshow soak runs FOTRINA_SOAK_SECONDS (300 by default; less for a
# trial run).
bench:
	$(MAKE) deps EXTRA_DEBS="$(BENCH_DEBS)"
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOTRINA_BENCH=ON -DFOTRINA_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	cd build-bench && ./bench/fotrina_bench && ./bench/fotrina_bench_listing
	cd build-bench && ./bench/fotrina_slideshow_soak
	xvfb-run -a -s "-screen 0 1280x1024x24" build-bench/bench/fotrina_bench_startup $(STARTUP_ROUNDS)
	HANGFS_OPTIONS="--latency-ms 200 --untyped" sh tests/hangfs/run_hungfs.sh \
	  build-bench/bench/hangfs build-bench/bench/fotrina_bench_listing \
	  --benchmark_filter=SlowShare; s=$$?; [ $$s = 0 ] || [ $$s = 77 ]

# Only the start-up rows of make bench: `fotrina FILE` to its first picture
# against a bare Qt window (STARTUP_ROUNDS interleaved rounds, 9 unless set).
bench-startup:
	$(MAKE) deps EXTRA_DEBS="$(BENCH_DEBS)"
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOTRINA_BENCH=ON -DFOTRINA_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target fotrina_bench_startup
	xvfb-run -a -s "-screen 0 1280x1024x24" build-bench/bench/fotrina_bench_startup $(STARTUP_ROUNDS)

# Metafiles drawn by this program against LibreOffice Draw's rendering of
# the same files (a measuring tool only, never a dependency of the program):
# SSIM of both, trimmed of white margins and scaled to one size.
REFERENCE_FILES ?= $(wildcard $(CORPUS)/wmf/*.wmf $(CORPUS)/emf/*.emf)
REFERENCE_DEBS := libreoffice-draw-nogui
REFERENCE_DIR := build-bench/reference
LO_PNG := png:draw_png_Export:{"PixelWidth":{"type":"long","value":"2382"},"PixelHeight":{"type":"long","value":"3369"}}
reference:
	$(MAKE) deps EXTRA_DEBS="$(BENCH_DEBS) $(REFERENCE_DEBS)"
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOTRINA_BENCH=ON -DFOTRINA_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target fotrina_metafile_ssim
	for f in $(REFERENCE_FILES); do \
	  dir=$(REFERENCE_DIR)/$${f##*.}; png=$$dir/$$(basename "$${f%.*}").png; \
	  [ -s "$$png" ] && [ "$$png" -nt "$$f" ] || \
	    soffice --headless --convert-to '$(LO_PNG)' --outdir $$dir "$$f" >/dev/null 2>&1 || true; \
	done
	QT_QPA_PLATFORM=offscreen ./build-bench/bench/fotrina_metafile_ssim $(REFERENCE_DIR) $(REFERENCE_FILES)

# FUZZ_SECONDS per target (default 60); FUZZ_TARGETS picks the targets.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= wmf emf loader textfile exif
fuzz:
	$(MAKE) deps EXTRA_DEBS="$(FUZZ_DEBS)"
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOTRINA_FUZZ=ON -DFOTRINA_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	cd build-fuzz && ./fuzz/fotrina_seeds corpus-fotrina_fuzz_wmf corpus-fotrina_fuzz_emf corpus-fotrina_fuzz_loader corpus-fotrina_fuzz_textfile corpus-fotrina_fuzz_exif
	cd build-fuzz && for t in $(FUZZ_TARGETS); do f=fuzz/fotrina_fuzz_$$t; mkdir -p corpus-$$(basename $$f); ./$$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -print_final_stats=1 corpus-$$(basename $$f); done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-bench build-fuzz
