// The terminal store's credential-tool members: which tools the machine has, which the user
// switched on (kept in the settings table), and their mounts.
import type { Ref } from 'vue';
import { getSetting, setSetting } from '../../../services';
import { detectTools } from '../protocol/terminalApi';
import { TERMINAL_SETTINGS_KEYS, type ToolMount } from '../terminalTypes';
import { CREDENTIAL_TOOLS, findCredentialTool, type CredentialToolStatus } from './credentialTools';

export interface ToolStateRefs {
  availableTools: Ref<string[]>;
  enabledTools: Ref<string[]>;
  detectingTools: Ref<boolean>;
  toolDetectionError: Ref<string | null>;
}

// The row holds the list's JSON text, which the table encodes once more.
function decodeEnabledTools(value: unknown): string[] {
  if (typeof value !== 'string') throw new Error('Stored enabled tools are not JSON text');
  const list: unknown = JSON.parse(value);
  if (!Array.isArray(list) || !list.every((id) => typeof id === 'string'))
    throw new Error('Stored enabled tools are not a list of ids');
  return list;
}

export function createToolState({ availableTools, enabledTools, detectingTools, toolDetectionError }: ToolStateRefs) {
  function getToolsWithStatus(): CredentialToolStatus[] {
    return CREDENTIAL_TOOLS.map((t) => ({
      ...t,
      available: availableTools.value.includes(t.id),
      enabled: enabledTools.value.includes(t.id),
    }));
  }

  async function detectAvailableTools(): Promise<string[]> {
    detectingTools.value = true;
    toolDetectionError.value = null;
    try {
      const available = await detectTools({ tools: CREDENTIAL_TOOLS.map(({ id, mounts }) => ({ id, mounts })) });
      availableTools.value = available;
      console.log('[Terminal] Detected available tools:', available);
      return available;
    } catch (error) {
      console.error('[Terminal] Tool detection failed:', error);
      toolDetectionError.value = (error instanceof Error && error.message) || 'Detection failed';
      return [];
    } finally {
      detectingTools.value = false;
    }
  }

  async function toggleTool(id: string, enabled: boolean): Promise<boolean> {
    if (!findCredentialTool(id)) return false;
    if (enabled && !availableTools.value.includes(id)) {
      console.warn('[Terminal] Cannot enable unavailable tool:', id);
      return false;
    }
    if (enabled) {
      if (!enabledTools.value.includes(id)) enabledTools.value = [...enabledTools.value, id];
    } else {
      enabledTools.value = enabledTools.value.filter((t) => t !== id);
    }
    await setSetting(TERMINAL_SETTINGS_KEYS.ENABLED_TOOLS, JSON.stringify(enabledTools.value));
    console.log('[Terminal] Tool', id, enabled ? 'enabled' : 'disabled');
    return true;
  }

  function getEnabledMounts(): ToolMount[] {
    return enabledTools.value.flatMap((id) => findCredentialTool(id)?.mounts ?? []);
  }

  async function loadEnabledTools(): Promise<void> {
    try {
      const stored = await getSetting(TERMINAL_SETTINGS_KEYS.ENABLED_TOOLS);
      if (stored === undefined || stored === null) return;
      enabledTools.value = decodeEnabledTools(stored);
      console.log('[Terminal] Loaded enabled tools:', enabledTools.value);
    } catch (error) {
      console.error('[Terminal] Failed to load enabled tools:', error);
    }
  }

  return { getToolsWithStatus, detectAvailableTools, toggleTool, getEnabledMounts, loadEnabledTools };
}
