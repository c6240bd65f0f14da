// Runs test files side by side, each in a network namespace of its own, so the fixed ports of the
// service (4446) and the automation server (9876) never meet another copy of the application. Each
// file's output is printed whole when it ends, with its time.
import { spawn, spawnSync } from 'node:child_process'
import { statSync } from 'node:fs'
import { availableParallelism } from 'node:os'
import { join } from 'node:path'

/** True when this machine lets us make network namespaces (unshare --net and a loopback to bring up). */
export function canIsolate() {
  const probe = spawnSync('unshare', ['--net', '--', 'ip', 'link', 'set', 'lo', 'up'], { stdio: 'ignore' })
  return probe.status === 0
}

/** How many files at a time: the given setting, else half the cores, at most 3. */
export function jobCount(setting) {
  return Number(setting) || Math.min(3, Math.max(1, Math.floor(availableParallelism() / 2)))
}

const quote = (text) => `'${text.replaceAll("'", "'\\''")}'`

// The longest a file may run. Its tests have deadlines of their own; this only ends a file whose
// process something keeps alive after them (a program it started and never stopped), which would
// otherwise hold the whole run.
const FILE_LIMIT_MS = Number(process.env.QUORVEL_FILE_LIMIT_MS) || 20 * 60_000

// One command in a namespace of its own, in a process group of its own; resolves to whether it passed.
function runIsolated(label, argv, { cwd, env }) {
  return new Promise((done) => {
    const started = Date.now()
    const child = spawn('unshare', ['--net', '--', 'sh', '-c', `ip link set lo up && exec ${argv.map(quote).join(' ')}`], {
      cwd,
      env,
      stdio: ['ignore', 'pipe', 'pipe'],
      detached: true,
    })
    const output = []
    child.stdout.on('data', (chunk) => output.push(chunk))
    child.stderr.on('data', (chunk) => output.push(chunk))
    let stopped = false
    const limit = setTimeout(() => {
      stopped = true
      output.push(Buffer.from(`\n[${label}] still running after ${FILE_LIMIT_MS / 1000} s: stopped with everything it started\n`))
      try {
        process.kill(-child.pid, 'SIGKILL')
      } catch {
        // it has just ended
      }
    }, FILE_LIMIT_MS)
    child.on('close', (code, signal) => {
      clearTimeout(limit)
      process.stdout.write(`\n### ${label}\n${Buffer.concat(output).toString()}`)
      const seconds = ((Date.now() - started) / 1000).toFixed(0)
      const passed = code === 0 && !stopped
      console.log(`### ${label}: ${passed ? 'ok' : `FAILED (${stopped ? 'stopped' : (signal ?? code)})`} in ${seconds} s`)
      done(passed)
    })
  })
}

/**
 * Runs `commandFor(file)` for every file, `jobs` at a time, each isolated; exits the process with 0 when
 * all passed.
 */
export async function runFilesIsolated(name, files, commandFor, { jobs, cwd, env = process.env }) {
  const failed = []
  // The longest files first, so that none starts late and runs on alone; a file's size tells its length
  // well enough.
  const size = (file) => statSync(join(cwd, file)).size
  const queue = jobs > 1 ? [...files].sort((a, b) => size(b) - size(a)) : [...files]
  await Promise.all(
    Array.from({ length: Math.min(jobs, queue.length) }, async () => {
      for (let file = queue.shift(); file; file = queue.shift()) {
        if (!(await runIsolated(file, commandFor(file), { cwd, env }))) failed.push(file)
      }
    }),
  )
  console.log(failed.length ? `[${name}] failed: ${failed.join(', ')}` : `[${name}] all ${files.length} files passed`)
  process.exit(failed.length ? 1 : 0)
}
