// "just now", "5m ago", "3h ago", "2d ago" (and for commits "2w ago"), else the date in the user's locale.

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

export function relativeTime(date: string | number | Date, now: number = Date.now(), withWeeks = false): string {
  const then = new Date(date);
  const elapsed = now - then.getTime();
  if (elapsed < MINUTE) return 'just now';
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)}m ago`;
  if (elapsed < DAY) return `${Math.floor(elapsed / HOUR)}h ago`;
  const days = Math.floor(elapsed / DAY);
  if (days < 7) return `${days}d ago`;
  if (withWeeks && days < 30) return `${Math.floor(days / 7)}w ago`;
  return then.toLocaleDateString();
}

/** A commit's date: weeks are counted too, up to 30 days. */
export const commitTime = (date: string, now?: number) => relativeTime(date, now, true);
