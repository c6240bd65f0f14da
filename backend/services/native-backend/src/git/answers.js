// How git outcomes become answers: actions answer 200 with `success`; reads fail with an HTTP status.
import { failureText } from './run-git.js';

export function outcome(res, extra = {}) {
  if (res.ok) return { success: true, stderr: res.stderr, ...extra };
  return { success: false, error: failureText(res), stderr: res.stderr };
}

// For endpoints whose callers read no `success`: a failed command must fail the request.
export function gitFailure(reply, res, status = 500) {
  return reply.code(status).send(outcome(res));
}

export function limitParam(value, fallback = 50, max = 1000) {
  const n = Number.parseInt(value, 10);
  if (!Number.isFinite(n) || n <= 0) return fallback;
  return Math.min(n, max);
}
