import MarkdownIt from 'markdown-it';
import { emptyLinkRule } from './emptyLinkRule';
import { frontMatterRule } from './frontMatterRule';
import { nestedMarksRule } from './nestedMarksRule';
import { keepDefinitions, noteReferences, ruleOf } from './referenceRules';
import { tableEmbedRule } from './tableEmbedRule';
import { taskMarkerRule } from './taskMarkerRule';
import { wikilinkRule } from './wikilinkRule';

/**
 * A tokenizer of the reader's Markdown: CommonMark with tables and strikethrough; raw HTML, bare
 * URLs and typographic replacements off; plus front matter, wikilinks, table embeds and task
 * markers. Reference definitions leave their text, and links and images the reference they used.
 */
export function createTokenizer(): MarkdownIt {
  const tokenizer = new MarkdownIt('default', { html: false, linkify: false, typographer: false });
  tokenizer.block.ruler.before('table', 'front_matter', frontMatterRule);
  tokenizer.block.ruler.at('reference', keepDefinitions(ruleOf(tokenizer.block.ruler, 'reference')));
  tokenizer.inline.ruler.at('link', noteReferences(ruleOf(tokenizer.inline.ruler, 'link'), false));
  tokenizer.inline.ruler.at('image', noteReferences(ruleOf(tokenizer.inline.ruler, 'image'), true));
  tokenizer.inline.ruler.push('wikilink', wikilinkRule);
  tokenizer.core.ruler.after('block', 'table_embeds', tableEmbedRule);
  // The last two fit what was read to the document model.
  tokenizer.core.ruler.after('inline', 'nested_marks', nestedMarksRule);
  tokenizer.core.ruler.after('nested_marks', 'empty_links', emptyLinkRule);
  tokenizer.core.ruler.after('empty_links', 'task_markers', taskMarkerRule);
  return tokenizer;
}

/** The reader's tokenizer. */
export const tokenizer = createTokenizer();
