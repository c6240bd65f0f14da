import { isZelvo } from './shellDetection';

export const LOG_ENDPOINT = 'http://127.0.0.1:4446/log';

export const CONSOLE_LEVELS = ['log', 'warn', 'error', 'info', 'debug'] as const;
export type ConsoleLevel = (typeof CONSOLE_LEVELS)[number];

type ConsoleMethod = (...args: unknown[]) => void;

// The console's own methods, kept once when this module loads. The forwarding
// wrappers call these, so installing the wrappers twice never doubles a line.
export const savedConsole: Readonly<Record<ConsoleLevel, ConsoleMethod>> = Object.freeze(
  Object.fromEntries(CONSOLE_LEVELS.map((level) => [level, console[level].bind(console)])) as Record<ConsoleLevel, ConsoleMethod>,
);

export function consoleArgumentText(value: unknown): string {
  if (typeof value === 'string') return value;
  try {
    const json = JSON.stringify(value);
    if (json !== undefined) return json;
  } catch {
    // circular structures and BigInts fall through to their plain text form
  }
  try {
    return String(value);
  } catch {
    // objects without a prototype have no text conversion
    return Object.prototype.toString.call(value);
  }
}

export function forwardConsoleLine(level: ConsoleLevel, args: readonly unknown[]): void {
  if (!isZelvo()) return;
  const message = args.map(consoleArgumentText).join(' ');
  try {
    // Never awaited and never reported: a failure here must not produce a console line
    // that would be forwarded again.
    fetch(LOG_ENDPOINT, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ level, message }),
    }).catch(() => {});
  } catch {
    // fetch itself unavailable
  }
}

export function setupNativeConsole(): void {
  if (!isZelvo()) return;
  for (const level of CONSOLE_LEVELS) {
    console[level] = (...args: unknown[]) => {
      savedConsole[level](...args);
      forwardConsoleLine(level, args);
    };
  }
  console.log('[Platform] Native console forwarding enabled');
}
