import type { Ruler, StateBlock, StateInline } from 'markdown-it';
import type { LinkReference } from '../references';

type BlockRule = (state: StateBlock, startLine: number, endLine: number, silent: boolean) => boolean;
type InlineRule = (state: StateInline, silent: boolean) => boolean;

const OPEN_BRACKET = 0x5b; // "["
const CLOSE_PARENTHESIS = 0x29; // ")"

/** markdown-it's own rule of a name, to be wrapped. */
export function ruleOf<T>(ruler: Ruler<T>, name: string): T {
  const rules = (ruler as unknown as { __rules__: { name: string; fn: T }[] }).__rules__;
  const found = rules.find((rule) => rule.name === name);
  if (!found) throw new Error(`markdown-it has no rule "${name}"`);
  return found.fn;
}

/**
 * markdown-it's definition rule, which records a definition and leaves no token, made to leave
 * the definition's lines as they were written too. Definitions on consecutive lines are one token.
 */
export function keepDefinitions(definition: BlockRule): BlockRule {
  return (state, startLine, endLine, silent) => {
    if (!definition(state, startLine, endLine, silent)) return false;
    if (silent) return true;
    const lines = state.getLines(startLine, state.line, state.blkIndent, false);
    const previous = state.tokens[state.tokens.length - 1];
    if (previous?.type === 'reference_definitions' && previous.map?.[1] === startLine) {
      previous.content += `\n${lines}`;
      previous.map[1] = state.line;
    } else {
      const token = state.push('reference_definitions', 'pre', 0);
      token.block = true;
      token.map = [startLine, state.line];
      token.content = lines;
    }
    return true;
  };
}

// The reference a link or image just read used, from its source: "[text](…)" used none.
function referenceOf(state: StateInline, start: number, image: boolean): LinkReference | null {
  const end = state.pos;
  if (state.src.charCodeAt(end - 1) === CLOSE_PARENTHESIS) return null;
  const labelStart = start + (image ? 2 : 1);
  const labelEnd = state.md.helpers.parseLinkLabel(state, labelStart - 1, !image);
  if (labelEnd < 0) return null;
  const text = state.src.slice(labelStart, labelEnd);
  if (state.src.charCodeAt(labelEnd + 1) !== OPEN_BRACKET) return { label: text, form: 'shortcut' };
  const label = state.src.slice(labelEnd + 2, end - 1);
  return label ? { label, form: 'full' } : { label: text, form: 'collapsed' };
}

/** markdown-it's link or image rule, made to note on its token which reference it used, if any. */
export function noteReferences(rule: InlineRule, image: boolean): InlineRule {
  const opening = image ? 'image' : 'link_open';
  return (state, silent) => {
    const start = state.pos;
    const count = state.tokens.length;
    if (!rule(state, silent)) return false;
    if (silent) return true;
    const reference = referenceOf(state, start, image);
    if (!reference) return true;
    for (let i = count; i < state.tokens.length; i++) {
      const token = state.tokens[i];
      if (token.type === opening) {
        token.meta = { ...token.meta, reference };
        break;
      }
    }
    return true;
  };
}
