/**
 * The anchor id of a heading: its text in lower case, reduced to ASCII letters, digits, "_" and
 * single "-" between words. Links "#<id>" jump to the heading.
 */
export function headingSlug(text: string): string {
  return text
    .toLowerCase()
    .trim()
    .replace(/[^a-z0-9_\s-]/g, '')
    .replace(/\s+/g, '-')
    .replace(/-+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '');
}
