// The two request helpers of the page: apiFetch (terminal token as bearer) and serviceRequest (GitHub token).
import { getServiceBaseUrl } from './config';
import { errorTextOf, isUnauthorized, serviceError } from './errors';
import { clearCachedTerminalToken, getCachedTerminalToken, setCachedTerminalToken } from './terminalToken';

export type RequestOptions = Omit<RequestInit, 'headers'> & { headers?: HeadersInit };

const REQUEST_FAILED = 'Request failed';

function jsonHeaders(callerHeaders?: HeadersInit): Headers {
  const headers = new Headers({ 'Content-Type': 'application/json' });
  new Headers(callerHeaders).forEach((value, name) => headers.set(name, value));
  return headers;
}

async function send<T>(path: string, init: RequestOptions, headers: Headers): Promise<T> {
  const response = await fetch(getServiceBaseUrl() + path, { ...init, method: init.method ?? 'GET', headers });
  if (!response.ok) throw serviceError(await errorTextOf(response, REQUEST_FAILED), response.status);
  return (await response.json()) as T;
}

export async function fetchTerminalToken(githubToken: string): Promise<string> {
  const response = await fetch(getServiceBaseUrl() + '/terminal/token', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-GitHub-Token': githubToken },
  });
  if (!response.ok) {
    let body: { error?: unknown };
    try {
      body = (await response.json()) as { error?: unknown };
    } catch {
      throw new Error('Auth failed');
    }
    const error = body && typeof body.error === 'string' && body.error ? body.error : 'Failed to get auth token';
    throw new Error(error);
  }
  const { token, expiresIn } = (await response.json()) as { token: string; expiresIn: number };
  setCachedTerminalToken(token, expiresIn);
  return token;
}

/** The GitHub token a terminal token is obtained with; none until start-up provides one. */
export type TerminalTokenSource = () => string | null | undefined;

let terminalTokenSource: TerminalTokenSource = () => null;

/** Set at start-up: the first linked user's GitHub token, read whenever a terminal token is needed. */
export function provideTerminalTokenSource(source: TerminalTokenSource): void {
  terminalTokenSource = source;
}

// The cached token, else null when no linked user's GitHub token is there to obtain one with: both
// without waiting. Else the token obtained with the first linked user's GitHub token.
function terminalAccessToken(): string | null | Promise<string> {
  const cached = getCachedTerminalToken();
  if (cached) return cached;
  const githubToken = terminalTokenSource();
  if (!githubToken) return null;
  return fetchTerminalToken(githubToken);
}

export async function getTerminalAccessToken(): Promise<string | null> {
  return terminalAccessToken();
}

function bearerHeaders(callerHeaders: HeadersInit | undefined, token: string | null): Headers {
  const headers = jsonHeaders(callerHeaders);
  if (token) headers.set('Authorization', `Bearer ${token}`);
  return headers;
}

// A token the service refuses (it forgets its tokens when it restarts) is dropped, and the request
// goes once more with a new one.
async function sendWithToken<T>(path: string, init: RequestOptions, token: string | null): Promise<T> {
  try {
    return await send<T>(path, init, bearerHeaders(init.headers, token));
  } catch (error) {
    if (token === null || !isUnauthorized(error)) throw error;
    clearCachedTerminalToken();
    return send<T>(path, init, bearerHeaders(init.headers, await getTerminalAccessToken()));
  }
}

/**
 * A request with the terminal token as bearer. Unless a token has to be obtained first, the request
 * leaves within the call, not after the work its caller does next.
 */
export function apiFetch<T = unknown>(path: string, init: RequestOptions = {}): Promise<T> {
  const token = terminalAccessToken();
  return token instanceof Promise ? token.then((t) => sendWithToken<T>(path, init, t)) : sendWithToken<T>(path, init, token);
}

export async function serviceRequest<T = unknown>(path: string, init: RequestOptions = {}, githubToken?: string): Promise<T> {
  const headers = jsonHeaders(init.headers);
  if (githubToken) headers.set('X-GitHub-Token', githubToken);
  return send<T>(path, init, headers);
}

// Helpers for the client objects.
export function jsonBody(method: string, body: unknown): RequestOptions {
  return { method, body: JSON.stringify(body) };
}

export function query(params: Record<string, string | number | boolean | undefined | null>): string {
  const parts = Object.entries(params)
    .filter(([, value]) => value !== undefined && value !== null)
    .map(([name, value]) => `${encodeURIComponent(name)}=${encodeURIComponent(String(value))}`);
  return parts.length ? `?${parts.join('&')}` : '';
}
