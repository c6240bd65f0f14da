// Size of the built page (dist/spa), raw and brotli-compressed as the shell embeds it.
// Prints per-kind totals and the compression ratio of each, side by side.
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
