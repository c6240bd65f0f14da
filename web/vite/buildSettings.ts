// Build-time settings of the page. Each one is read from the build's environment;
// an empty value counts as unset and gives the default.
export const BUILD_SETTING_DEFAULTS = {
  CLOUD_SERVICE_URL: 'http://localhost:4446',
  CONTAINER_MANAGER_PORT: '4446',
  NATIVE_BACKEND_HOST: '127.0.0.1',
  NATIVE_BACKEND_PORT: '4446',
  TERMINAL_PROXY_HOST: 'localhost',
  TERMINAL_PROXY_PORT: '4445',
  // The product site the About page links to; the service serves a stand-in page there.
  PRODUCT_SITE_URL: 'http://localhost:4446/site/',
  // Pages on subdomains of this domain get the product account's token in their address.
  PRODUCT_DOMAIN: 'quorvel.localhost',
  // Bearer value of the plugin-settings calls when the page holds no plugin token.
  PLUGIN_SETTINGS_CREDENTIAL: 'default',
  // Documentation of the plugin template, opened from the Plugins settings page.
  PLUGIN_TEMPLATE_DOCS_URL: 'https://github.com/quorvel/plugin-template#readme',
} as const;

export type BuildSettingName = keyof typeof BUILD_SETTING_DEFAULTS;

export function resolveBuildSettings(env: Record<string, string | undefined>): Record<BuildSettingName, string> {
  const out = {} as Record<BuildSettingName, string>;
  for (const name of Object.keys(BUILD_SETTING_DEFAULTS) as BuildSettingName[]) {
    const value = env[name];
    out[name] = value === undefined || value === '' ? BUILD_SETTING_DEFAULTS[name] : value;
  }
  return out;
}

// Each setting becomes the compile-time constant __<NAME>__ in the page's code.
export function buildSettingDefines(env: Record<string, string | undefined>): Record<string, string> {
  const settings = resolveBuildSettings(env);
  return Object.fromEntries(Object.entries(settings).map(([name, value]) => [`__${name}__`, JSON.stringify(value)]));
}
