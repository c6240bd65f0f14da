// "Restart Container": stop the environment, record its tool mounts, start it again.
import { requestContainerMounts, requestContainerStart, requestContainerStop } from '../protocol/terminalApi';
import type { ToolMount } from '../terminalTypes';

// A failed answer as an error with the service's `error` (or `message`) text.
async function failureOf(response: Response, action: string): Promise<Error | null> {
  if (response.ok) return null;
  let text: string | undefined;
  try {
    const body = (await response.json()) as { error?: unknown; message?: unknown };
    const value = body?.error ?? body?.message;
    if (typeof value === 'string' && value) text = value;
  } catch {
    // no JSON body
  }
  return new Error(text ?? `Container ${action} failed (HTTP ${response.status})`);
}

async function step(action: string, call: () => Promise<Response>): Promise<Error | null> {
  try {
    return await failureOf(await call(), action);
  } catch (error) {
    return error instanceof Error ? error : new Error(String(error));
  }
}

/**
 * Stops, records the mounts and starts. Once the stop has succeeded the start is sent whatever the
 * mounts call answered, so that the environment is not left stopped. Resolves to the first
 * failure's text, or null when all three calls succeeded.
 */
export async function restartContainer(environmentId: string, mounts: ToolMount[]): Promise<string | null> {
  let failure = await step('stop', () => requestContainerStop(environmentId));
  if (!failure) {
    const mountsFailure = await step('mounts', () => requestContainerMounts(environmentId, mounts));
    const startFailure = await step('start', () => requestContainerStart(environmentId));
    failure = mountsFailure ?? startFailure;
  }
  if (failure) {
    console.error('[TerminalTools] Failed to restart container:', failure);
    return failure.message;
  }
  console.log('[TerminalTools] Container restarted with new mounts');
  return null;
}
