# The two set-up commands: `make test` and `make demo`. Everything else hangs off them.
BUILD    ?= build
SANITIZE ?= build-sanitize
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := -G Ninja

.PHONY: all deps build sanitize test demo clean bench fuzz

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

# Runs each fuzz target of the sanitizer build for FUZZ_SECONDS, starting from
# its seed corpus and regression inputs; new inputs and any crash stay under
# $(SANITIZE)/fuzz/<target>/. A crash found becomes a file in
# tests/fuzz/regressions/<target>/ so that `make test` keeps checking it.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := key_decoder_fuzz number_reader_fuzz screen_fuzz planet_fuzz hullsmith_fuzz kinsmith_fuzz
fuzz: sanitize
	@status=0; \
	for t in $(FUZZ_TARGETS); do \
	  work=$(SANITIZE)/fuzz/$$t; mkdir -p $$work/corpus $$work/crashes; \
	  seeds=tests/fuzz/corpus/$$t; \
	  if [ -d tests/fuzz/regressions/$$t ]; then seeds="$$seeds tests/fuzz/regressions/$$t"; fi; \
	  echo "== $$t: $(FUZZ_SECONDS) s"; \
	  if $(SANITIZE)/tests/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	       -artifact_prefix=$$work/crashes/ $$work/corpus $$seeds > $$work/log 2>&1; then \
	    grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)' $$work/log; \
	  else \
	    status=1; tail -n 40 $$work/log; echo "crash input under $$work/crashes/"; \
	  fi; \
	done; \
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

# How fast the tools answer and what they send to the terminal, in an
# optimised build of its own; prints one table, then the micro-benchmarks.
BENCH ?= build-bench

$(BENCH)/build.ninja: | deps
	cmake -S . -B $(BENCH) $(GENERATOR) -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release \
	  -DVELKANAR_BENCH=ON -DVELKANAR_TESTS=ON

bench: deps $(BENCH)/build.ninja
	cmake --build $(BENCH) -j $(JOBS) --target planet hullsmith kinsmith velkanar_bench velkanar_micro_bench
	$(BENCH)/bench/velkanar_bench
	$(BENCH)/bench/velkanar_micro_bench --benchmark_min_time=0.2

clean:
	rm -rf $(BUILD) $(SANITIZE)
