// Chat-history benchmark: node bench/service/chat-history-bench.mjs (run by `make bench`).
// Prints, side by side in one run: the service's page of a 10,000-message conversation
// (GET /chat-history/{p}/conversation/{c}?limit=10000, after one sync) against reading and
// parsing the same JSONL file in Node (the floor). A ratio of medians, never a bare time.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { startService } from '../../backend/services/native-backend/tests/helpers/server.js';
import { buildConversation } from '../../backend/services/native-backend/tests/fixtures/chat-history/index.mjs';

const MESSAGES = Number(process.env.BENCH_CHAT_MESSAGES || 10000);
const RUNS = Number(process.env.BENCH_CHAT_RUNS || 20);
const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });

function request(port, method, p) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: p, method, agent }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => (res.statusCode === 200 ? resolve(JSON.parse(Buffer.concat(chunks))) : reject(new Error(`${p}: ${res.statusCode}`))));
    });
    req.on('error', reject);
    req.end();
  });
}

// The floor: the file read and every line parsed into a record, nothing else.
function parseFile(file) {
  const messages = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (!line) continue;
    const obj = JSON.parse(line);
    if (obj.type === 'user' || obj.type === 'assistant') messages.push({ id: obj.uuid, type: obj.type, timestamp: obj.timestamp, content: obj.message.content });
  }
  return messages;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;

async function main() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-bench-chat-'));
  const chatDir = path.join(home, 'transcripts');
  const file = path.join(chatDir, 'bench', 'long.jsonl');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, buildConversation({ count: MESSAGES }));
  const svc = await startService({ home, env: { QUORVEL_CHAT_HISTORY_DIR: chatDir } });
  try {
    await request(svc.port, 'POST', '/chat-history/bench/sync');
    const page = `/chat-history/bench/conversation/long?limit=${MESSAGES}&offset=0`;
    const served = await request(svc.port, 'GET', page);
    if (served.messages.length !== MESSAGES || parseFile(file).length !== MESSAGES) throw new Error('message counts differ');
    const svcTimes = [];
    const floorTimes = [];
    for (let i = 0; i < RUNS + 3; i++) {
      let t0 = process.hrtime.bigint();
      await request(svc.port, 'GET', page);
      const a = ms(t0);
      t0 = process.hrtime.bigint();
      parseFile(file);
      const b = ms(t0);
      if (i >= 3) {
        svcTimes.push(a);
        floorTimes.push(b);
      }
    }
    const ratio = median(svcTimes) / median(floorTimes);
    console.log(`chat history: ${MESSAGES}-message page from the service vs parsing its JSONL in Node: ${ratio.toFixed(2)}x (median of ${RUNS})`);
  } finally {
    await svc.close();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
