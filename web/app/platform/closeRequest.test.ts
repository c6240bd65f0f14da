import { afterEach, describe, expect, it, vi } from 'vitest';

type Module = typeof import('./closeRequest');

let answers: Array<Record<string, unknown>>;

// The module fresh, inside the shell, with the shell's command bridge recording the page's answers.
async function load(): Promise<Module> {
  answers = [];
  const invoke = vi.fn(async (command: string, args: Record<string, unknown>) => {
    expect(command).toBe('answer_close_request');
    answers.push(args);
  });
  Object.assign(window, { __ZELVO__: { core: { invoke } } });
  vi.resetModules();
  return import('./closeRequest');
}

// A guard with edits until it is settled with `answer`; settling waits for `release`.
function guard(answer: boolean) {
  let release!: () => void;
  const released = new Promise<void>((resolve) => (release = resolve));
  const state = { edits: true, settles: 0, release };
  return Object.assign(state, {
    pending: () => state.edits,
    settle: async () => {
      state.settles++;
      await released;
      if (answer) state.edits = false;
      return answer;
    },
  });
}

afterEach(() => {
  delete (window as { __ZELVO__?: unknown }).__ZELVO__;
  delete window.__QUORVEL_CLOSE_REQUEST__;
});

describe('the page answer to the shell close request', () => {
  it('lets the window go at once when no guard has anything to settle', async () => {
    const { addCloseGuard } = await load();
    const idle = guard(true);
    idle.edits = false;
    addCloseGuard(idle);
    expect(window.__QUORVEL_CLOSE_REQUEST__!()).toBe(true);
    expect([idle.settles, answers]).toEqual([0, []]);
  });

  it.each([
    ['the user saved or let go', true],
    ['the user cancelled', false],
  ])(
    'keeps the window while the user is asked, then answers (%s), asking once however often the shell asks',
    async (_, choice) => {
      const { addCloseGuard } = await load();
      const edits = guard(choice);
      addCloseGuard(edits);
      expect(window.__QUORVEL_CLOSE_REQUEST__!()).toBe(false);
      expect(window.__QUORVEL_CLOSE_REQUEST__!()).toBe(false);
      edits.release();
      await vi.waitFor(() => expect(answers).toEqual([{ close: choice }]));
      expect(edits.settles).toBe(1);
    },
  );

  it('keeps the window when a guard fails, and a removed guard is not asked', async () => {
    const { addCloseGuard } = await load();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    addCloseGuard({ pending: () => true, settle: () => Promise.reject(new Error('broken')) });
    const remove = addCloseGuard(guard(true));
    remove();
    expect(window.__QUORVEL_CLOSE_REQUEST__!()).toBe(false);
    await vi.waitFor(() => expect(answers).toEqual([{ close: false }]));
  });
});
