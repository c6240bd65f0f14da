import { MarkdownParser } from 'prosemirror-markdown';
import { tokenMap } from './reader/tokenMap';
import { tokenizer } from './reader/tokenizer';
import { markdownSchema } from './schema';

/**
 * Reads Markdown text into a document of `markdownSchema`: `markdownParser.parse(text)`. Any text
 * reads; the empty text gives one empty paragraph.
 */
export const markdownParser = new MarkdownParser(markdownSchema, tokenizer, tokenMap);
