// Socket and HTTP addresses of the terminal module.
import {
  CLOUD_SERVICE_URL,
  NATIVE_BACKEND_HOST,
  NATIVE_BACKEND_PORT,
  TERMINAL_PROXY_HOST,
  TERMINAL_PROXY_PORT,
} from '../../../services/config';

// One path segment. Ids come from stores, lists and pop-out addresses, so they are encoded,
// and "." or ".." (which an address would resolve away) are refused.
export function pathSegment(id: string): string {
  if (id === '' || id === '.' || id === '..') throw new Error(`Invalid id: "${id}"`);
  return encodeURIComponent(id);
}

export interface ProxyAddressParts {
  environmentId: string;
  tmuxSessionId?: string | null;
  token: string;
  cols: number;
  rows: number;
}

export function proxySocketUrl(parts: ProxyAddressParts, pageProtocol = location.protocol): string {
  const scheme = pageProtocol === 'https:' ? 'wss:' : 'ws:';
  let path = `/terminal/${pathSegment(parts.environmentId)}`;
  if (parts.tmuxSessionId) path += `/${pathSegment(parts.tmuxSessionId)}`;
  const query = new URLSearchParams({ token: parts.token });
  if (parts.cols) query.set('cols', String(parts.cols));
  if (parts.rows) query.set('rows', String(parts.rows));
  return `${scheme}//${TERMINAL_PROXY_HOST}:${TERMINAL_PROXY_PORT}${path}?${query.toString()}`;
}

// The address as it may be logged: the token's value never is.
export function maskToken(url: string): string {
  return url.replace(/([?&]token=)[^&#]*/g, '$1***');
}

export function localSocketUrl(): string {
  return `ws://${NATIVE_BACKEND_HOST}:${NATIVE_BACKEND_PORT}/ws/terminal`;
}

export function localServiceUrl(path: string): string {
  return `http://${NATIVE_BACKEND_HOST}:${NATIVE_BACKEND_PORT}${path}`;
}

export function containerServiceUrl(path: string): string {
  return `${CLOUD_SERVICE_URL}${path}`;
}
