// What the code-tree benchmarks share: a working copy of 100,010 entries, and the built page open in
// Chromium on the real service holding it (set up as every page benchmark is, by page-run.mjs).
import { closeSync, mkdirSync, mkdtempSync, openSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { launchChromium, loopbackOnly, serveBuiltPage, startService } from './page-run.mjs'

export const PROJECT = 'bench-tree'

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

/** The page open in Chromium on the built page, with the service running on the big working copy. */
export async function openOnBigTree() {
  const server = await serveBuiltPage()
  const home = mkdtempSync(join(tmpdir(), 'quorvel-bench-tree-'))
  const folder = join(home, 'Quorvel', PROJECT)
  const entries = makeWorkingCopy(folder)
  let service = null
  let browser = null
  const close = async () => {
    await browser?.close()
    server.close()
    await service?.stop()
    rmSync(home, { recursive: true, force: true })
  }
  try {
    service = await startService(home, server.origin)
    browser = await launchChromium()
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } })
    await page.route('**/*', loopbackOnly)
    await page.goto(server.origin + '/')
    await page.waitForFunction(() => document.querySelector('#q-app')?.__vue_app__?.config.globalProperties.$pinia?._s.has('code-module'))
    return { page, folder, entries, close }
  } catch (error) {
    await close()
    throw error
  }
}
