// The root .gitignore of an imported folder, reduced to the few rules the import applies:
// comments, negation, "*", "?", "**", a leading "/" anchors, a trailing "/" means "below a directory".

export interface GitIgnorePattern {
  pattern: string;
  negated: boolean;
  regex: RegExp;
}

const SPECIAL = /[.+^${}()|[\]\\]/g;
const ANY_DEPTH = '\u0000';

export function patternToRegExp(pattern: string): RegExp {
  let body = pattern
    .replace(SPECIAL, '\\$&')
    .replace(/\*\*/g, ANY_DEPTH)
    .replace(/\*/g, '[^/]*')
    .replace(/\?/g, '[^/]')
    .replace(new RegExp(ANY_DEPTH, 'g'), '.*');
  body = pattern.startsWith('/') ? `^${body.slice(1)}` : `(^|/)${body}`;
  if (!pattern.endsWith('/')) body += '($|/)';
  return new RegExp(body);
}

export class GitIgnoreMatcher {
  readonly patterns: GitIgnorePattern[];

  constructor(text: string) {
    this.patterns = [];
    for (const raw of text.split('\n')) {
      const line = raw.trim();
      if (line === '' || line.startsWith('#')) continue;
      const negated = line.startsWith('!');
      const pattern = negated ? line.slice(1) : line;
      // Nothing but slashes names no path.
      if (/^\/*$/.test(pattern)) continue;
      this.patterns.push({ pattern, negated, regex: patternToRegExp(pattern) });
    }
  }

  // The last pattern found in the path decides.
  isIgnored(path: string): boolean {
    let ignored = false;
    for (const { negated, regex } of this.patterns) {
      if (regex.test(path)) ignored = !negated;
    }
    return ignored;
  }
}
