// A plain HTTP client for the automation server: node:http lets us send any method, Host and Origin.
import http from 'node:http';
import { DEADLINE_MS } from './shell.js';

export function request(method, target, { headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: '127.0.0.1', port: 9876, method, path: target, headers, agent: false },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          const buffer = Buffer.concat(chunks);
          resolve({ status: res.statusCode, headers: res.headers, rawHeaders: res.rawHeaders, buffer, text: buffer.toString('utf8') });
        });
      },
    );
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

export const execute = (command, args) =>
  request('POST', '/automation/execute', {
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(args === undefined ? { command } : { command, args }),
  });

// Runs page code through the bridge's eval command; its console lines reach the service log on stdout.
export const evalInPage = (script) => execute('eval', { script });

// A screenshot of the page. The server waits a fixed 2 s for the page's capture; on a loaded machine a
// large page can take longer, and the capture then arrives after its request has answered 500. Asking
// again until a deadline gives it the time (a late capture waits in the slot for the next request).
export async function screenshot(deadlineMs = DEADLINE_MS) {
  const deadline = Date.now() + deadlineMs;
  let answer = await request('GET', '/automation/screenshot');
  while (answer.status === 500 && answer.text.includes('Screenshot not available') && Date.now() < deadline) {
    answer = await request('GET', '/automation/screenshot');
  }
  return answer;
}
