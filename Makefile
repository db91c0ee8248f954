# Ninelight's two commands: `make demo` and `make test`.
BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?=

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
# made with it; not part of CI. Reads the photos in ../shared/real-photos.
model-deps:
	./tools/train-digits/install-deps

model: model-deps
	/usr/bin/python3 tools/train-digits/train.py $(MODEL_FLAGS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
