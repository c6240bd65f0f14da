// The code store's tree of a working copy with 100,000 entries, in Chromium on the built page against
// the real service: the median time of refreshTree from the call until the tree is set (request, parse,
// building the tree, assignment), against `find` over the same folder, side by side in one run.
// Usage: node bench/page/code-tree.mjs [runs]   (after `cd web && npm run build`)
// The page reaches the service on its fixed port 4446, so the run takes a network namespace of its own
// when it can.
import { execFile } from 'node:child_process'
import { closeSync, mkdirSync, mkdtempSync, openSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { launchChromium, loopbackOnly, median, runIsolated, serveBuiltPage, startService } from './page-run.mjs'

const runs = Number(process.argv[2] ?? 7)
const ENTRIES = 100_000
const PROJECT = 'bench-tree'

runIsolated(import.meta.url, [runs])

// 10 folders of 100 folders of 99 empty files, and the folders themselves: 100,010 entries.
function makeWorkingCopy(root) {
  let entries = 0
  for (let top = 0; top < 10; top++) {
    for (let sub = 0; sub < 100; sub++) {
      const dir = join(root, `dir${top}`, `Sub${sub}`)
      mkdirSync(dir, { recursive: true })
      for (let f = 0; f < 99; f++) closeSync(openSync(join(dir, `file${f}.txt`), 'w'))
      entries += 100
    }
    entries += 1
  }
  return entries
}

const find = (dir) =>
  new Promise((done, fail) => {
    const started = performance.now()
    execFile('find', [dir], { maxBuffer: 256 * 1024 * 1024 }, (err) => (err ? fail(err) : done(performance.now() - started)))
  })

const server = await serveBuiltPage()
const home = mkdtempSync(join(tmpdir(), 'quorvel-bench-tree-'))
const folder = join(home, 'Quorvel', PROJECT)
const entries = makeWorkingCopy(folder)
const service = await startService(home, server.origin)
const browser = await launchChromium()

try {
  const page = await browser.newPage()
  await page.route('**/*', loopbackOnly)
  await page.goto(server.origin + '/')
  await page.waitForFunction(() => document.querySelector('#q-app')?.__vue_app__?.config.globalProperties.$pinia?._s.has('code-module'))

  // One refresh, timed in the page from the call until the store holds the new tree.
  const refresh = () =>
    page.evaluate(async (project) => {
      const root = document.querySelector('#q-app')
      const store = root.__vue_app__.config.globalProperties.$pinia._s.get('code-module')
      // A plain watch of the one field, run as it is set (a store subscription would walk the whole tree).
      let setAt = 0
      const stop = root._vnode.component.proxy.$watch(() => store.fileTree, () => (setAt ||= performance.now()), { flush: 'sync' })
      const started = performance.now()
      await store.refreshTree(project)
      stop()
      if (!setAt) throw new Error(store.error ?? 'the tree was not set')
      return { ms: setAt - started, top: store.fileTree.children.length }
    }, PROJECT)

  const first = await refresh()
  if (first.top !== 10) throw new Error(`the tree shows ${first.top} top folders`)
  await find(folder)
  const tree = []
  const walk = []
  for (let i = 0; i < runs; i++) {
    tree.push((await refresh()).ms)
    walk.push(await find(folder))
  }
  console.log(`code store tree of ${entries} entries, median of ${runs} runs in Chromium:`)
  console.log(`  find over the folder          ${median(walk).toFixed(1)} ms`)
  console.log(`  refreshTree until it is set   ${median(tree).toFixed(1)} ms`)
  console.log(`  ratio                         ${(median(tree) / median(walk)).toFixed(2)} x find`)
} finally {
  await browser.close()
  server.close()
  await service.stop()
  rmSync(home, { recursive: true, force: true })
}
