// Sizes in multiples of 1024 with one decimal: "512 B", "1.5 KB", "3.0 MB", "1.2 GB".
const UNITS = ['KB', 'MB', 'GB'] as const;

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toFixed(1)} ${UNITS[unit]}`;
}
