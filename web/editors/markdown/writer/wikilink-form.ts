import { Mark, type Node } from 'prosemirror-model'
import { hrefForTarget, targetForHref } from '../wikilink-target'
import type { WikilinkForm } from './writer-state'

/** Whether a label survives the reader: it is trimmed, and ends at the first "]]". */
function labelReadsBack(label: string): boolean {
  return label !== '' && label.trim() === label && !/[\r\n]/.test(label) && !label.includes(']]') && !label.endsWith(']')
}

/** Whether a target survives the reader: trimmed, and cut at the first "|" and the first "]]". */
function targetReadsBack(target: string): boolean {
  return target.trim() === target && !/[|\r\n]/.test(target) && !target.includes(']]')
}

/**
 * Whether the output keeps the wikilink open into the next node: the framing closes and reopens it
 * when the marks outside it change, which for two texts they always do (else they would be one).
 */
function continuesIntoNext(mark: Mark, node: Node, next: Node | null): boolean {
  if (!next || !mark.isInSet(next.marks)) return false
  const outside = (marks: readonly Mark[]) => marks.filter((other) => other.type !== mark.type)
  return !next.isText || Mark.sameSet(outside(node.marks), outside(next.marks))
}

/**
 * The form of a wikilink over the node at `index`. [[label]] only when that reads back to exactly
 * the same address (letter case counts: file names here are case-sensitive); else [[target|label]]
 * when that does; else (a label over a break or an image, an address no target gives) a plain link, so
 * the link is never lost. Within a link only the label is written: Markdown links do not nest.
 */
export function chooseWikilinkForm(mark: Mark, parent: Node, index: number): WikilinkForm {
  const node = parent.child(index)
  const next = index + 1 < parent.childCount ? parent.child(index + 1) : null
  const href = mark.attrs.href as string
  if (node.marks.some((other) => other.type.name === 'link')) return { form: 'label', target: '' }
  if (node.isText && !continuesIntoNext(mark, node, next) && labelReadsBack(node.text ?? '')) {
    const label = node.text ?? ''
    if (!label.includes('|') && hrefForTarget(label) === href) return { form: 'short', target: label }
    const target = targetForHref(href)
    if (targetReadsBack(target) && hrefForTarget(target) === href) return { form: 'long', target }
  }
  return { form: 'link', target: '' }
}
