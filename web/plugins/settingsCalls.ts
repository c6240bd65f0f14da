// A plugin's own settings, kept by the local workspace service at a fixed address whatever
// service the rest of the page uses.
import { PLUGIN_SETTINGS_CREDENTIAL } from '../app/buildSettings';
import { LOCAL_SERVICE_URL } from '../services/config';

const TOKEN_KEY = 'quorvel-token';

function bearer(): string {
  let token: string | null;
  try {
    token = localStorage.getItem(TOKEN_KEY);
  } catch {
    token = null;
  }
  return `Bearer ${token ?? PLUGIN_SETTINGS_CREDENTIAL}`;
}

const settingsUrl = (pluginId: string) => `${LOCAL_SERVICE_URL}/plugins/${encodeURIComponent(pluginId)}/settings`;

/** The stored settings value, or null when there is none or it cannot be read. */
export async function getPluginSettings(pluginId: string): Promise<unknown> {
  try {
    const response = await fetch(settingsUrl(pluginId), { headers: { Authorization: bearer() } });
    if (!response.ok) return null;
    return ((await response.json()) as { settings?: unknown }).settings ?? null;
  } catch (error) {
    console.error('[PluginAPI] Failed to get plugin settings:', error);
    return null;
  }
}

export async function savePluginSettings(pluginId: string, settings: unknown): Promise<void> {
  try {
    const response = await fetch(settingsUrl(pluginId), {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json', Authorization: bearer() },
      body: JSON.stringify({ settings }),
    });
    if (!response.ok) throw new Error(`Failed to save settings: ${response.statusText}`);
  } catch (error) {
    console.error('[PluginAPI] Failed to save plugin settings:', error);
    throw error;
  }
}
