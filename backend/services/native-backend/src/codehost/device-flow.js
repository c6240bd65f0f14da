// Device codes of the offline code host. A code is approved by itself after a set number of polls;
// a poll that comes sooner than the interval is answered with one slow-down; codes expire.
import crypto from 'node:crypto';
import { HttpError } from '../shared/paths.js';

const USER_CODE_LETTERS = 'BCDFGHJKLMNPQRSTVWXZ';

function userCode() {
  const pick = () => USER_CODE_LETTERS[crypto.randomInt(USER_CODE_LETTERS.length)];
  const half = () => Array.from({ length: 4 }, pick).join('');
  return `${half()}-${half()}`;
}

export function createDeviceFlows(settings, approve, now = () => Date.now()) {
  const interval = Number(settings.interval ?? 5);
  const expiresIn = Number(settings.expiresIn ?? 900);
  const approveAfterPolls = Number(settings.approveAfterPolls ?? 2);
  const verificationUri = settings.verificationUri || 'http://localhost/offline-code-host/device';
  const codes = new Map();

  return {
    start() {
      const deviceCode = crypto.randomBytes(20).toString('hex');
      codes.set(deviceCode, { startedAt: now(), polls: 0, lastPollAt: null, slowedDown: false });
      return { userCode: userCode(), verificationUri, deviceCode, expiresIn, interval };
    },

    poll(deviceCode) {
      if (typeof deviceCode !== 'string' || deviceCode === '') throw new HttpError(400, 'deviceCode is required');
      const flow = codes.get(deviceCode);
      if (!flow) throw new HttpError(400, 'Unknown device code');
      const t = now();
      if (t - flow.startedAt > expiresIn * 1000) {
        codes.delete(deviceCode);
        throw new HttpError(400, 'Device code expired');
      }
      const tooSoon = flow.lastPollAt !== null && t - flow.lastPollAt < interval * 1000;
      flow.lastPollAt = t;
      if (tooSoon && !flow.slowedDown) {
        flow.slowedDown = true;
        return { success: false, slowDown: true, interval: interval + 5 };
      }
      flow.polls += 1;
      if (flow.polls < approveAfterPolls) return { success: false, pending: true };
      codes.delete(deviceCode);
      return { success: true, ...approve() };
    },
  };
}
