// The code store's tree of a working copy with 100,000 entries, in Chromium on the built page against
// the real service: the median time of refreshTree from the call until the tree is set (request, parse,
// building the tree, assignment), against `find` over the same folder, side by side in one run.
// Usage: node bench/page/code-tree.mjs [runs]   (after `cd web && npm run build`)
import { execFile } from 'node:child_process'
import { openOnBigTree, PROJECT } from './big-tree.mjs'
import { median, runIsolated } from './page-run.mjs'

const runs = Number(process.argv[2] ?? 7)
runIsolated(import.meta.url, [runs])

const find = (dir) =>
  new Promise((done, fail) => {
    const started = performance.now()
    execFile('find', [dir], { maxBuffer: 256 * 1024 * 1024 }, (err) => (err ? fail(err) : done(performance.now() - started)))
  })

const { page, folder, entries, close } = await openOnBigTree()
try {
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
  await close()
}
