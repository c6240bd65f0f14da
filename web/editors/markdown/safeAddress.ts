import MarkdownIt from 'markdown-it';

// markdown-it's own link check: script and file addresses and data other than common images are
// refused. It is the rule the reader applies to every link and image destination.
const { validateLink } = new MarkdownIt();

/**
 * Whether an address may become a link or an image. It is checked as a browser reads it: tabs and
 * line breaks anywhere, and control characters and spaces at either end, do not count.
 */
export function isSafeAddress(address: string): boolean {
  const asRead = address.replace(/[\t\n\r]/g, '').replace(/^[\x00-\x20]+|[\x00-\x20]+$/g, '');
  return validateLink(asRead);
}
