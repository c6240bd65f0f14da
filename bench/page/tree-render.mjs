// The explorer's "Expand All" on a working copy of 100,000 entries, in Chromium on the built page against
// the real service: from the click until every row is laid out, against the same names written as one
// nested list with innerHTML and laid out in the same panel (the floor), side by side in one run.
// Usage: node bench/page/tree-render.mjs   (after `cd web && npm run build`)
import { openOnBigTree, PROJECT } from './big-tree.mjs'
import { runIsolated } from './page-run.mjs'

runIsolated(import.meta.url, [])

const { page, entries, close } = await openOnBigTree()
try {
  await page.evaluate(async (project) => {
    const pinia = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia
    await pinia._s.get('global').setRepository({ path: project, name: project, isGitRepo: true, environmentId: project })
  }, PROJECT)
  await page.waitForFunction(() => document.querySelectorAll('.file-tree > .file-tree-node').length === 10, null, { timeout: 120_000 })

  const result = await page.evaluate(async () => {
    const tree = document.querySelector('.file-tree')
    const store = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia._s.get('code-module')
    const laidOut = () => tree.getBoundingClientRect().height + document.body.offsetHeight

    // The explorer: the toolbar's Expand All, until the rows are in the document and laid out.
    const button = document.querySelector('.code-nav__toolbar [aria-label="Expand All"]')
    let started = performance.now()
    button.click()
    await new Promise((done) => setTimeout(done, 0))
    laidOut()
    const expand = performance.now() - started
    const rows = tree.querySelectorAll('.file-tree-node').length
    store.collapseAll()
    await new Promise((done) => setTimeout(done, 0))

    // The floor: the same names as one nested list, written at once into a box of the panel's width.
    const floor = document.createElement('div')
    floor.style.cssText = `position:absolute;top:0;left:0;width:${tree.clientWidth}px;font-size:13px`
    document.body.appendChild(floor)
    const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;')
    const list = (node) =>
      '<ul>' + node.children.map((c) => `<li>${escape(c.name)}${c.children ? list(c) : ''}</li>`).join('') + '</ul>'
    started = performance.now()
    floor.innerHTML = list(store.fileTree)
    floor.getBoundingClientRect()
    const written = performance.now() - started
    const items = floor.querySelectorAll('li').length
    floor.remove()
    return { expand, written, rows, items }
  })
  if (result.rows !== entries || result.items !== entries) {
    throw new Error(`expected ${entries} rows, the explorer showed ${result.rows} and the list ${result.items}`)
  }
  console.log(`explorer "Expand All" on ${entries} entries, one run in Chromium:`)
  console.log(`  nested list by innerHTML      ${result.written.toFixed(1)} ms`)
  console.log(`  Expand All until laid out     ${result.expand.toFixed(1)} ms`)
  console.log(`  ratio                         ${(result.expand / result.written).toFixed(2)} x the list`)
} finally {
  await close()
}
