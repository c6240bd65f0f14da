# make run: install what is missing, build, start the app.
# make test: install what is missing, build, run every suite.
SHELL := /bin/bash
BUILD := build

.PHONY: all setup deps build page native run test test-native bench clean

all: build

setup:
	@bash scripts/setup.sh

deps: setup
	@bash scripts/npm-deps.sh

page: deps
	@. scripts/node-env.sh && if [ -f web/package.json ]; then cd web && npm run build; fi

native: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$$(nproc)

build: setup
	@bash scripts/build.sh

run: build
	@bash scripts/run.sh

test: build
	@bash scripts/test.sh

test-native: native
	@cd $(BUILD) && ctest --output-on-failure

# Benchmarks print ratios measured side by side in one run; they are not part of make test.
bench: build
	@bash bench/run.sh

clean:
	rm -rf $(BUILD) dist
