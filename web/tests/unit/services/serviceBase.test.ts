import { afterEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installRecordingFetch } from './recordingFetch';

vi.mock('../../../app/buildSettings', () => ({
  CLOUD_SERVICE_URL: 'https://cloud.test',
  CONTAINER_MANAGER_PORT: '5550',
  NATIVE_BACKEND_HOST: '127.0.0.1',
  NATIVE_BACKEND_PORT: '4446',
  TERMINAL_PROXY_HOST: 'localhost',
  TERMINAL_PROXY_PORT: '4445',
}));

afterEach(() => {
  delete (window as { __ZELVO__?: unknown }).__ZELVO__;
  vi.unstubAllGlobals();
});

async function loadServices(insideShell: boolean) {
  vi.resetModules();
  if (insideShell) (window as { __ZELVO__?: unknown }).__ZELVO__ = {};
  const services = {
    ...(await import('../../../services/api')),
    ...(await import('../../../services/config')),
    ...(await import('../../../services/database')),
    ...(await import('../../../services/clients/fileViewers')),
    ...(await import('../../../services/clients/productService')),
  };
  setActivePinia(createPinia());
  return services;
}

describe('service base', () => {
  const cases: [string, boolean, string][] = [
    ['inside the shell', true, 'http://localhost:4446/files/p/read?path=a.txt'],
    ['in a plain browser', false, 'https://cloud.test/files/p/read?path=a.txt'],
  ];
  it.each(cases)('%s apiFetch goes to the matching base', async (_name, insideShell, url) => {
    const { apiFetch } = await loadServices(insideShell);
    const fetch = installRecordingFetch();
    await apiFetch('/files/p/read?path=a.txt');
    expect(fetch.last().url).toBe(url);
  });

  it('is decided once, at load', async () => {
    const { getServiceBaseUrl } = await loadServices(false);
    (window as { __ZELVO__?: unknown }).__ZELVO__ = {};
    expect(getServiceBaseUrl()).toBe('https://cloud.test');
  });

  it('the database, viewers and product service keep their own bases inside the shell', async () => {
    const s = await loadServices(true);
    const fetch = installRecordingFetch((req) => ({
      body: req.url.includes('/db/') ? { rows: [] } : { data: 1, success: true },
    }));
    await s.dbQuery('SELECT 1');
    await s.readJsonFile('p', 'a.json');
    await s.registerGitHubToken('gh');
    expect(fetch.requests.map((r) => r.url)).toEqual([
      'http://localhost:5550/db/query',
      'http://localhost:4446/files/p/json?path=a.json',
      'https://cloud.test/auth/github-register',
    ]);
    expect(s.getContainerManagerUrl()).toBe('http://localhost:5550');
  });
});
