# make run: install what is missing, build, start the app.
# make test: install what is missing, build, run every suite.
SHELL := /bin/bash
BUILD := build
export npm_config_nodedir := /usr

.PHONY: all setup deps build page native run test test-native bench clean

all: build

setup:
	@bash scripts/setup.sh

deps: setup
	@bash scripts/npm-deps.sh

page: deps
	@if [ -f web/package.json ]; then cd web && npm run build; fi

native: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$$(nproc)

build: page native

run: build
	@bash scripts/run.sh

test: build
	@bash scripts/test.sh

test-native: native
	@cd $(BUILD) && ctest --output-on-failure

# Benchmarks print ratios measured side by side in one run; they are not part of make test.
bench: build
	@bash bench/native/run.sh
	@node bench/service/service-bench.mjs
	@node bench/service/chat-history-bench.mjs
	@node bench/page/asset-sizes.mjs
	@node bench/page/code-tree.mjs
	@node bench/page/editor-large-file.mjs
	@node bench/page/tree-render.mjs
	@node bench/page/mount-time.mjs
	@node bench/page/plugin-startup.mjs
	@node bench/page/markdown-core.mjs
	@node bench/page/markdown-typing.mjs
	@node bench/page/import.mjs
	@node bench/page/chat-panel.mjs
	@node bench/shell/startup.mjs 5
	@node bench/terminal/terminal-bench.mjs
	@node bench/terminal/pane-bench.mjs

clean:
	rm -rf $(BUILD) dist
