// The Markdown editor's reader and writer on a deterministic 500 KB document built from every
// construct, side by side in one run with markdown-it rendering the same text with the same
// options (the floor). Prints the medians and parse ÷ floor and serialize ÷ floor.
// Usage: node bench/page/markdown-core.mjs [rounds]
// The TypeScript is bundled with the esbuild of web/node_modules into a temporary file first.
import { createRequire } from 'node:module'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const web = fileURLToPath(new URL('../../web/', import.meta.url))
const esbuild = createRequire(join(web, 'package.json'))('esbuild')
const rounds = Number(process.argv[2] ?? 15)

const folder = mkdtempSync(join(tmpdir(), 'markdown-core-'))
const bundle = join(folder, 'markdown-core.mjs')
await esbuild.build({
  stdin: {
    contents: "export { default as MarkdownIt } from 'markdown-it'\nexport * from './editors/markdown/index.ts'\n",
    resolveDir: web,
    loader: 'ts',
  },
  bundle: true,
  format: 'esm',
  platform: 'node',
  outfile: bundle,
  logLevel: 'error',
})
const { MarkdownIt, markdownParser, markdownSerializer } = await import(pathToFileURL(bundle).href)
rmSync(folder, { recursive: true, force: true })

function section(i) {
  const n = i % 97
  return [
    `## Section ${i}: *notes* on \`item_${n}\``,
    `A paragraph with *emphasis*, **strong**, ~~struck~~ and \`code ${n}\` text, a [link](https://example.org/p/${n} "Title ${n}"),`,
    `an image ![figure ${n}](img/f${n}.png), a wikilink [[Page ${n}]] and [[notes/n${n}.md|note ${n}]], &amp; entities,`,
    `escaped \\*stars\\* and a hard break\\`,
    'on the next line.',
    '',
    `- [x] done task ${n}`,
    `- [ ] open task with [[Plan]]`,
    '- plain item',
    '  - nested item',
    '',
    `${n}. ordered from ${n}`,
    `${n + 1}. next`,
    '',
    '> A quote with **bold**',
    '>',
    '> - and a list',
    '',
    '```ts',
    `const value${n} = ${n} // - [ ] not a task`,
    '```',
    '',
    '| Name | Value | Notes |',
    '| :--- | ----: | :---: |',
    `| a${n} | ${n} | **b** \\| c |`,
    `| [[Row ${n}]] | \`x\` | [l](u) |`,
    '',
    '```json-table',
    `path: data/t${n}.json`,
    'columns: name, value',
    'search: true',
    '```',
    '',
    '```sql-table',
    `path: data/db${n}.sqlite`,
    `query: SELECT * FROM t WHERE id = ${n}`,
    '```',
    '',
    '---',
    '',
  ].join('\n')
}

const parts = []
let size = 0
for (let i = 0; size < 500 * 1024; i++) {
  const part = section(i)
  parts.push(part)
  size += part.length + 1
}
const text = parts.join('\n')

const floor = new MarkdownIt('default', { html: false, linkify: false, typographer: false })
const doc = markdownParser.parse(text)
const written = markdownSerializer.serialize(doc)
if (markdownSerializer.serialize(markdownParser.parse(written)) !== written) throw new Error('the written document is not stable')

function time(task) {
  const start = performance.now()
  task()
  return performance.now() - start
}
const samples = { floor: [], parse: [], serialize: [] }
for (let round = -3; round < rounds; round++) {
  const floorTime = time(() => floor.render(text))
  const parseTime = time(() => markdownParser.parse(text))
  const serializeTime = time(() => markdownSerializer.serialize(doc))
  if (round < 0) continue // warm-up
  samples.floor.push(floorTime)
  samples.parse.push(parseTime)
  samples.serialize.push(serializeTime)
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]
}
const [floorMedian, parseMedian, serializeMedian] = [samples.floor, samples.parse, samples.serialize].map(median)

console.log(`markdown core: ${(text.length / 1024).toFixed(0)} KB, ${parts.length} sections, ${rounds} rounds`)
console.log(`  markdown-it render (floor)  ${floorMedian.toFixed(1).padStart(8)} ms`)
console.log(`  parse                       ${parseMedian.toFixed(1).padStart(8)} ms   parse / floor     ${(parseMedian / floorMedian).toFixed(2)}`)
console.log(`  serialize                   ${serializeMedian.toFixed(1).padStart(8)} ms   serialize / floor ${(serializeMedian / floorMedian).toFixed(2)}`)
