import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createTokenStore } from '../src/shared/auth.js';

test('terminal tokens live for their lifetime and no longer', () => {
  let now = 1_000_000;
  const store = createTokenStore({ lifetimeSeconds: 600, now: () => now });
  const { token, expiresIn } = store.issue();
  assert.equal(expiresIn, 600);
  const checks = [
    [0, token, true],
    [599_999, token, true],
    [600_000, token, false],
    [0, 'made-up', false],
    [0, '', false],
  ];
  for (const [advance, tok, valid] of checks) {
    now += advance;
    assert.equal(store.isValid(tok), valid, `${advance} ${tok}`);
  }
  // An expired token stays expired.
  now -= 10_000;
  assert.equal(store.isValid(token), false);
  assert.notEqual(store.issue().token, token);
});
