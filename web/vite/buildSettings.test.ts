import { describe, expect, it } from 'vitest';
import { buildSettingDefines, resolveBuildSettings } from './buildSettings';

describe('build settings', () => {
  it.each([
    ['unset', {}, 'http://localhost:4446', '4446'],
    ['empty counts as unset', { CLOUD_SERVICE_URL: '', CONTAINER_MANAGER_PORT: '' }, 'http://localhost:4446', '4446'],
    ['set', { CLOUD_SERVICE_URL: 'https://cloud.example', CONTAINER_MANAGER_PORT: '5000' }, 'https://cloud.example', '5000'],
  ])('%s', (_label, env, cloud, port) => {
    const settings = resolveBuildSettings(env);
    expect(settings.CLOUD_SERVICE_URL).toBe(cloud);
    expect(settings.CONTAINER_MANAGER_PORT).toBe(port);
    expect(settings.TERMINAL_PROXY_PORT).toBe('4445');
    expect(settings.PRODUCT_SITE_URL).toBe('http://localhost:4446/site/');
    expect(settings.PRODUCT_DOMAIN).toBe('quorvel.localhost');
    expect(settings.PLUGIN_SETTINGS_CREDENTIAL).toBe('default');
  });

  it('defines every setting as a JSON text constant', () => {
    const defines = buildSettingDefines({ NATIVE_BACKEND_HOST: 'a"b' });
    expect(defines.__NATIVE_BACKEND_HOST__).toBe('"a\\"b"');
    expect(Object.keys(defines)).toHaveLength(10);
  });
});
