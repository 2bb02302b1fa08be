# The two set-up commands: `make test` and `make demo`. Everything else hangs off them.
BUILD    ?= build
SANITIZE ?= build-sanitize
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := -G Ninja

.PHONY: all deps build sanitize test demo clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_CXX_COMPILER=g++ -DVELKANAR_WERROR=ON

$(SANITIZE)/build.ninja: | deps
	cmake -S . -B $(SANITIZE) $(GENERATOR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DVELKANAR_WERROR=ON -DVELKANAR_SANITIZE=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

sanitize: deps $(SANITIZE)/build.ninja
	cmake --build $(SANITIZE) -j $(JOBS)

# Both builds' tests; the sanitizer build's end-to-end tests drive its own programs.
test: build sanitize
	@status=0; \
	echo "== normal build (g++)"; \
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) || status=1; \
	echo "== sanitizer build (clang++, ASan + UBSan)"; \
	ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS) || status=1; \
	exit $$status

demo: build
	@mkdir -p $(BUILD)/demo
	@rm -f $(BUILD)/demo/save1.gam
	$(BUILD)/bin/make_sample_save $(BUILD)/demo/save1.gam
	$(BUILD)/bin/planet $(BUILD)/demo/save1.gam

# Installs the programs and their manual pages under $(PREFIX).
PREFIX ?= /usr/local
.PHONY: install package
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package velkanar-save-editors, written into $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE)
