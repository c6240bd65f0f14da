import { afterEach, describe, expect, it, vi } from 'vitest';

const shellOpen = vi.fn<(url: string) => Promise<void>>();
vi.mock('@zelvo/api/shell/index', () => ({ open: (url: string) => shellOpen(url) }));

import { openExternal } from './openExternal';

afterEach(() => {
  delete (window as { __ZELVO__?: unknown }).__ZELVO__;
  vi.restoreAllMocks();
  shellOpen.mockReset();
});

describe('openExternal', () => {
  it.each<[string, boolean, 'ok' | 'refused', boolean, boolean]>([
    ['a plain browser opens a new tab', false, 'ok', false, true],
    ['the shell opens it with the system application', true, 'ok', true, false],
    ['a refusal of the shell falls back to a new tab', true, 'refused', true, true],
  ])('%s', async (_label, inShell, answer, askedShell, openedTab) => {
    if (inShell) Object.assign(window, { __ZELVO__: {} });
    shellOpen.mockImplementation(() => (answer === 'ok' ? Promise.resolve() : Promise.reject(new Error('not allowed by scope'))));
    const windowOpen = vi.spyOn(window, 'open').mockImplementation(() => null);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});

    await openExternal('/etc/passwd');

    expect(shellOpen).toHaveBeenCalledTimes(askedShell ? 1 : 0);
    if (openedTab) expect(windowOpen).toHaveBeenCalledWith('/etc/passwd', '_blank');
    else expect(windowOpen).not.toHaveBeenCalled();
    expect(errors).toHaveBeenCalledTimes(answer === 'refused' ? 1 : 0);
    if (answer === 'refused') expect(errors).toHaveBeenCalledWith('Failed to open URL via Zelvo:', expect.any(Error));
  });
});
