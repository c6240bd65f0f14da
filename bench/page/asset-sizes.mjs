// Size of the built page (dist/spa), raw and brotli-compressed as the shell embeds it.
// Prints per-kind totals and the compression ratio of each, side by side, the largest file, and the
// largest script on the start path: the entry, the root layout and the code module's main view (each
// loaded at every start) with the scripts they import statically.
import { readdirSync, readFileSync, statSync } from 'node:fs'
import { extname, join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import { brotliCompressSync, constants } from 'node:zlib'

const dist = fileURLToPath(new URL('../../dist/spa', import.meta.url))

function* files(dir) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name)
    if (statSync(path).isDirectory()) yield* files(path)
    else yield path
  }
}

const kinds = new Map()
let largest = { path: '', raw: 0, compressed: 0 }
for (const path of files(dist)) {
  const bytes = readFileSync(path)
  const compressed = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length
  const kind = extname(path).slice(1) || 'other'
  const total = kinds.get(kind) ?? { count: 0, raw: 0, compressed: 0 }
  total.count += 1
  total.raw += bytes.length
  total.compressed += compressed
  kinds.set(kind, total)
  if (bytes.length > largest.raw) largest = { path: relative(dist, path), raw: bytes.length, compressed }
}

const row = (label, count, raw, compressed) =>
  `${label.padEnd(12)} ${String(count).padStart(5)} ${String(raw).padStart(12)} ${String(compressed).padStart(12)} ${(compressed / raw).toFixed(3).padStart(8)}`
console.log(`${'kind'.padEnd(12)} ${'files'.padStart(5)} ${'bytes'.padStart(12)} ${'brotli'.padStart(12)} ${'ratio'.padStart(8)}`)
let all = { count: 0, raw: 0, compressed: 0 }
for (const [kind, total] of [...kinds].sort((a, b) => b[1].raw - a[1].raw)) {
  console.log(row(kind, total.count, total.raw, total.compressed))
  all = { count: all.count + total.count, raw: all.raw + total.raw, compressed: all.compressed + total.compressed }
}
console.log(row('all', all.count, all.raw, all.compressed))
console.log(`largest: ${largest.path} ${largest.raw} bytes, ${largest.compressed} compressed (${((100 * largest.raw) / all.raw).toFixed(1)}% of all)`)

const assets = join(dist, 'assets')
const entry = /src="\/assets\/([\w.-]+\.js)"/.exec(readFileSync(join(dist, 'index.html'), 'utf8'))[1]
const startChunks = [entry, ...readdirSync(assets).filter((name) => /^(MainLayout|CodeMain)\.[0-9a-f]{8}\.js$/.test(name))]
const onStartPath = new Set()
for (let pending = [...startChunks]; pending.length; ) {
  const name = pending.pop()
  if (onStartPath.has(name)) continue
  onStartPath.add(name)
  // Static imports only: `import("./x.js")` loads later.
  for (const [, next] of readFileSync(join(assets, name), 'utf8').matchAll(/(?:from|import)\s*"\.\/([\w.-]+\.js)"/g)) pending.push(next)
}
const sizes = [...onStartPath].map((name) => ({ name, raw: statSync(join(assets, name)).size }))
const biggest = sizes.reduce((a, b) => (b.raw > a.raw ? b : a))
const startTotal = sizes.reduce((n, f) => n + f.raw, 0)
console.log(`start path: ${sizes.length} scripts, ${startTotal} bytes; largest ${biggest.name} ${biggest.raw} bytes, ${brotliCompressSync(readFileSync(join(assets, biggest.name)), { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length} compressed`)
