# Ninelight's two commands: `make demo` and `make test`.
BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?=

FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build test demo bench fuzz model model-deps clean

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

demo: build
	./scripts/demo $(BUILD)

bench: build
	$(BUILD)/bench/ninelight-bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

# libFuzzer targets built with clang and the sanitizers, each run FUZZ_SECONDS.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DNINELIGHT_FUZZ=ON -DNINELIGHT_TESTS=OFF -DNINELIGHT_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz-targets
	./scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Retrains the digit network (data/models/digits.onnx) and the test fixtures
# made with it; not part of CI. The photos' cells are cut through the
# lattices the engine finds in them (ninelight-dump-cells).
PHOTOS     ?= ../shared/real-photos
MODEL_WORK ?= /tmp/ninelight-train-digits
DUMP_CELLS  = $(BUILD)/tools/train-digits/dump-cells/ninelight-dump-cells

model-deps:
	./tools/train-digits/install-deps

model: model-deps build
	mkdir -p $(MODEL_WORK)/lattices
	if [ -x $(DUMP_CELLS) ]; then $(DUMP_CELLS) $(PHOTOS) $(MODEL_WORK)/lattices > $(MODEL_WORK)/lattices.log; fi
	/usr/bin/python3 tools/train-digits/train.py --photos $(PHOTOS) --cache $(MODEL_WORK) \
	  --lattices $(MODEL_WORK)/lattices $(MODEL_FLAGS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
