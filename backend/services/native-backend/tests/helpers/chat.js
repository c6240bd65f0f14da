// Shared set-up of the chat-history tests: the service with its transcripts folder inside a
// temporary HOME, the fixture conversations installed for one project.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startService } from './server.js';
import { installChatHistory } from '../fixtures/chat-history/index.mjs';

export async function startChatService(t, projectId = 'env-chat') {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-chat-'));
  const chatDir = path.join(home, 'transcripts');
  const chatFolder = installChatHistory(chatDir, projectId);
  const svc = await startService({ home, env: { QUORVEL_CHAT_HISTORY_DIR: chatDir } });
  t.after(async () => {
    await svc.close();
    fs.rmSync(home, { recursive: true, force: true });
  });
  // Asserts a 2xx answer and gives its JSON.
  svc.ok = async (method, url, body, headers) => {
    const r = await svc.request(method, url, body, headers);
    if (r.status >= 300) throw new Error(`${method} ${url} → ${r.status} ${r.text}`);
    return r.json;
  };
  return Object.assign(svc, { chatDir, chatFolder, projectId });
}
