// HTTP calls of the terminal module. The token, tool and container calls go to the remote
// container service; the session list and deletion to the local workspace service.
import type { TmuxSessionInfo, TokenResponse, ToolDetectionRequest, ToolMount } from '../terminalTypes';
import { errorTextOf } from '../../../services/errors';
import { containerServiceUrl, localServiceUrl, pathSegment } from './addresses';

const JSON_HEADERS = { 'Content-Type': 'application/json' };

function stringMember(body: unknown, name: 'error' | 'message'): string | undefined {
  if (body === null || typeof body !== 'object') return undefined;
  const value = (body as Record<string, unknown>)[name];
  return typeof value === 'string' && value !== '' ? value : undefined;
}

export async function requestTerminalToken(githubToken: string): Promise<TokenResponse> {
  const response = await fetch(containerServiceUrl('/terminal/token'), {
    method: 'POST',
    headers: { ...JSON_HEADERS, 'X-GitHub-Token': githubToken },
  });
  if (!response.ok) {
    let body: unknown;
    try {
      body = await response.json();
    } catch {
      body = { error: 'Request failed' };
    }
    throw new Error(stringMember(body, 'error') ?? stringMember(body, 'message') ?? 'Failed to get terminal token');
  }
  return (await response.json()) as TokenResponse;
}

function isSessionInfo(value: unknown): value is TmuxSessionInfo {
  return value !== null && typeof value === 'object' && typeof (value as { id?: unknown }).id === 'string';
}

// The list, or null when it could not be had (a failed answer, a network failure, a body
// that is no list): discovery must not take a failed listing for an empty one.
export async function fetchTmuxSessionList(): Promise<TmuxSessionInfo[] | null> {
  try {
    const response = await fetch(localServiceUrl('/terminal/all-sessions'));
    if (!response.ok) {
      console.error('[Terminal] Failed to list all tmux sessions:', `HTTP ${response.status}`);
      return null;
    }
    const body: unknown = await response.json();
    return Array.isArray(body) ? body.filter(isSessionInfo) : null;
  } catch (error) {
    console.error('[Terminal] Failed to list all tmux sessions:', error);
    return null;
  }
}

export async function listAllTmuxSessions(): Promise<TmuxSessionInfo[]> {
  return (await fetchTmuxSessionList()) ?? [];
}

export async function killTmuxSession(projectId: string, tmuxSessionId: string): Promise<boolean> {
  try {
    const path = `/terminal/${pathSegment(projectId)}/sessions/${pathSegment(tmuxSessionId)}`;
    const response = await fetch(localServiceUrl(path), { method: 'DELETE' });
    return response.ok;
  } catch {
    return false;
  }
}

/**
 * Keeps a session's shown name with its tmux session. False when the service has no such session
 * yet: it takes the name from the start message that makes it. Other failures fail with the
 * service's text.
 */
export async function saveTmuxSessionName(projectId: string, tmuxSessionId: string, name: string): Promise<boolean> {
  const path = `/terminal/${pathSegment(projectId)}/sessions/${pathSegment(tmuxSessionId)}/name`;
  const response = await fetch(localServiceUrl(path), { method: 'PUT', headers: JSON_HEADERS, body: JSON.stringify({ name }) });
  if (response.status === 404) return false;
  if (!response.ok) throw new Error(await errorTextOf(response, 'Failed to rename terminal session'));
  return true;
}

export async function detectTools(request: ToolDetectionRequest): Promise<string[]> {
  const response = await fetch(containerServiceUrl('/tools/detect'), {
    method: 'POST',
    headers: JSON_HEADERS,
    body: JSON.stringify(request),
  });
  if (!response.ok) throw new Error('Failed to detect tools');
  const body = (await response.json()) as { available?: unknown };
  return Array.isArray(body?.available) ? body.available.filter((id): id is string => typeof id === 'string') : [];
}

// The container calls answer with their response; what a status means is the caller's.
export async function requestContainerStop(environmentId: string): Promise<Response> {
  return fetch(containerServiceUrl(`/containers/${pathSegment(environmentId)}/stop`), { method: 'POST' });
}

export async function requestContainerMounts(environmentId: string, mounts: ToolMount[]): Promise<Response> {
  return fetch(containerServiceUrl(`/containers/${pathSegment(environmentId)}/mounts`), {
    method: 'PUT',
    headers: JSON_HEADERS,
    body: JSON.stringify({ mounts }),
  });
}

export async function requestContainerStart(environmentId: string): Promise<Response> {
  return fetch(containerServiceUrl(`/containers/${pathSegment(environmentId)}/start`), { method: 'POST' });
}
