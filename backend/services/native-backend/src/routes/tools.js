// POST /tools/detect: which of the known credential tools exist on this machine.
// Body {tools: [{id, mounts}]}; answer {available: [ids]} in the known order. Only the known
// tools' own host paths are looked at, whatever paths the request names.
import { bodyObject } from '../shared/json-body.js';
import { HttpError } from '../shared/paths.js';
import { availableTools } from '../tools/credential-tools.js';

export function register(app, { config }) {
  app.post('/tools/detect', async (req) => {
    const { tools } = bodyObject(req);
    if (!Array.isArray(tools)) throw new HttpError(400, '"tools" must be a list');
    const requested = new Set(tools.map((t) => (t && typeof t === 'object' ? t.id : undefined)));
    return { available: availableTools(config.home, requested) };
  });
}
