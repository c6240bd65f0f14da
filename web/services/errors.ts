// Turning a failed answer into an error text.

type ErrorBody = { error?: unknown; message?: unknown } | null | undefined;

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

// The error of a request the service answered with a failure status: its text, with the status kept
// (not enumerable, so the error reads as any other) for the callers that tell "not found" apart.
export function serviceError(message: string, status: number): Error {
  const error = new Error(message);
  Object.defineProperty(error, 'status', { value: status });
  return error;
}

function statusOf(err: unknown): number | undefined {
  const status = err instanceof Error ? (err as { status?: unknown }).status : undefined;
  return typeof status === 'number' ? status : undefined;
}

export const isNotFound = (err: unknown): boolean => statusOf(err) === 404;
export const isUnauthorized = (err: unknown): boolean => statusOf(err) === 401;

// `error`, else `message`, else the fallback; a body that is no JSON gives the fallback.
export async function errorTextOf(response: Response, fallback: string): Promise<string> {
  let body: ErrorBody;
  try {
    body = (await response.json()) as ErrorBody;
  } catch {
    return fallback;
  }
  if (body === null || typeof body !== 'object') return fallback;
  return text(body.error) ?? text(body.message) ?? fallback;
}

// `error` only, else the fallback; a body that is no JSON fails with the reading error.
export async function strictErrorTextOf(response: Response, fallback: string): Promise<string> {
  const body = (await response.json()) as ErrorBody;
  return (body && typeof body === 'object' && text(body.error)) || fallback;
}

// Message of anything caught, with a fallback for throws that are no Error.
export function messageOf(err: unknown, fallback: string): string {
  return err instanceof Error && err.message ? err.message : fallback;
}
