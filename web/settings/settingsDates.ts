// Dates of the settings pages.

// Day, abbreviated month and year, in the user's locale.
const DAY = new Intl.DateTimeFormat(undefined, { day: 'numeric', month: 'short', year: 'numeric' });
// As in "January 5, 2026", whatever the user's locale.
const LONG_US = new Intl.DateTimeFormat('en-US', { dateStyle: 'long' });

function valid(value: Date | string | undefined | null): Date | null {
  if (value === undefined || value === null || value === '') return null;
  const date = value instanceof Date ? value : new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function formatDay(value: Date | string | undefined | null): string {
  const date = valid(value);
  return date ? DAY.format(date) : '-';
}

export function formatLongUsDate(value: Date | string | undefined | null): string {
  const date = valid(value);
  return date ? LONG_US.format(date) : '-';
}
