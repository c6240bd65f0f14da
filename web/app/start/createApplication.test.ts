import { describe, expect, it } from 'vitest';
import { defineStore } from 'pinia';
import { createApplication } from './createApplication';

describe('application object', () => {
  it('gives every store of its container the router', () => {
    const { store, router } = createApplication();
    const useFirst = defineStore('first', { state: () => ({}) });
    const useSecond = defineStore('second', () => ({}));
    expect(useFirst(store).router).toBe(router);
    expect(useSecond(store).router).toBe(router);
  });

  it('keeps one store container per application', () => {
    const one = createApplication();
    const two = createApplication();
    const useCounter = defineStore('counter', { state: () => ({ n: 0 }) });
    useCounter(one.store).n = 5;
    expect(useCounter(two.store).n).toBe(0);
    expect(one.router).not.toBe(two.router);
  });
});
