import type { Node } from 'prosemirror-model'
import { writeDestination, writeTitle } from './destination'
import { chooseWikilinkForm } from './wikilink-form'
import type { MarkWriter } from './writer-state'

/** Whether `code` is the innermost mark of a node; else a later mark must wrap the code span. */
function codeIsInnermost(node: Node): boolean {
  return node.marks[node.marks.length - 1]?.type.name === 'code'
}

/**
 * The backticks around a code span: one more than the longest run inside, with a space inside
 * them when the code holds a backtick or begins and ends with a space (which the reader strips).
 */
export function codeDelimiter(code: string, side: 'open' | 'close'): string {
  const longest = (code.match(/`+/g) ?? []).reduce((most, run) => Math.max(most, run.length), 0)
  const ticks = '`'.repeat(longest + 1)
  const padded = code.includes('`') || (code.startsWith(' ') && code.endsWith(' ') && /[^ ]/.test(code))
  const space = padded ? ' ' : ''
  return side === 'open' ? ticks + space : space + ticks
}

// A code span cannot hold other marks, so it must be written inside them. When a later mark
// (strikethrough, wikilink) is on the same text, the text writer writes the span itself.
function codeMarkString(node: Node, side: 'open' | 'close'): string {
  return codeIsInnermost(node) ? codeDelimiter(node.text ?? '', side) : ''
}

function linkClose(href: string, title: string | null): string {
  return `](${writeDestination(href)}${writeTitle(title)})`
}

export const markWriters: Record<string, MarkWriter> = {
  link: {
    open: '[',
    close: (_state, mark) => linkClose(mark.attrs.href, mark.attrs.title),
  },
  em: { open: '*', close: '*', mixable: true, expelEnclosingWhitespace: true },
  strong: { open: '**', close: '**', mixable: true, expelEnclosingWhitespace: true },
  code: {
    open: (_state, _mark, parent, index) => codeMarkString(parent.child(index), 'open'),
    close: (_state, _mark, parent, index) => codeMarkString(parent.child(index - 1), 'close'),
    escape: false,
  },
  strikethrough: { open: '~~', close: '~~', mixable: true, expelEnclosingWhitespace: true },
  wikilink: {
    open: (state, mark, parent, index) => {
      const { form, target } = (state.wikilink = chooseWikilinkForm(mark, parent, index))
      return { short: '[[', long: `[[${target}|`, link: '[', label: '' }[form]
    },
    close: (state, mark) => {
      const form = state.wikilink?.form ?? 'label'
      state.wikilink = null
      return { short: ']]', long: ']]', link: linkClose(mark.attrs.href, mark.attrs.title), label: '' }[form]
    },
  },
}
