import MarkdownIt from 'markdown-it'
import { tableEmbedRule } from './table-embed-rule'
import { taskMarkerRule } from './task-marker-rule'
import { wikilinkRule } from './wikilink-rule'

/**
 * CommonMark with tables and strikethrough; raw HTML, bare URLs and typographic replacements off;
 * plus wikilinks, table embeds and task markers.
 */
export const tokenizer = new MarkdownIt('default', { html: false, linkify: false, typographer: false })
tokenizer.inline.ruler.push('wikilink', wikilinkRule)
tokenizer.core.ruler.after('block', 'table_embeds', tableEmbedRule)
tokenizer.core.ruler.after('inline', 'task_markers', taskMarkerRule)
