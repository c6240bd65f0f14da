// The explorer's "Expand All" on a working copy of 100,000 entries, in Chromium on the built page against
// the real service: from the click until the expanded rows are shown, laid out and drawn (the explorer
// draws the rows in view), against the same names written as one nested list with innerHTML and laid out
// in the same panel (the floor), side by side in one run. Also the time to scroll to the last row.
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
  await page.waitForFunction(() => document.querySelectorAll('.file-tree .file-tree-node').length === 10, null, { timeout: 120_000 })

  const result = await page.evaluate(async () => {
    const tree = document.querySelector('.file-tree')
    const store = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia._s.get('code-module')
    const frame = () => new Promise((done) => requestAnimationFrame(() => done()))
    const shown = (path) => !!tree.querySelector(`.file-tree-node[data-path="${path}"]`)

    // The explorer: the toolbar's Expand All, until the first folder's children are drawn.
    const button = document.querySelector('.code-nav__toolbar [aria-label="Expand All"]')
    let started = performance.now()
    button.click()
    while (!shown('./dir0/Sub0/file0.txt')) await frame()
    tree.getBoundingClientRect()
    const expand = performance.now() - started
    // Every entry is a row of the list: its height is one row pitch a row.
    const pitch = tree.querySelector('.file-tree-node').getBoundingClientRect().height
    const rows = Math.round((tree.scrollHeight - parseFloat(getComputedStyle(tree).paddingBottom)) / pitch)
    const drawn = tree.querySelectorAll('.file-tree-node').length

    // Scrolled to the end, until the last row is drawn.
    started = performance.now()
    tree.scrollTop = tree.scrollHeight
    while (!shown('./dir9/Sub99/file98.txt')) await frame()
    const toEnd = performance.now() - started
    store.collapseAll()
    await frame()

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
    return { expand, toEnd, written, rows, drawn, items }
  })
  if (Math.abs(result.rows - entries) > 1 || result.items !== entries) {
    throw new Error(`expected ${entries} rows, the explorer holds ${result.rows} and the list ${result.items}`)
  }
  console.log(`explorer "Expand All" on ${entries} entries, one run in Chromium (${result.drawn} rows drawn):`)
  console.log(`  nested list by innerHTML           ${result.written.toFixed(1)} ms`)
  console.log(`  Expand All until the rows show     ${result.expand.toFixed(1)} ms`)
  console.log(`  then scrolled to the last row      ${result.toEnd.toFixed(1)} ms`)
  console.log(`  ratio                              ${(result.expand / result.written).toFixed(2)} x the list`)
} finally {
  await close()
}
