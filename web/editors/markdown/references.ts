import MarkdownIt from 'markdown-it';

// A link or image read from a reference ("[text][label]", "[label][]", "[label]") keeps the label
// as written and the form, so that it is written as a reference to the same definition again.

export type ReferenceForm = 'full' | 'collapsed' | 'shortcut';

export interface LinkReference {
  label: string;
  form: ReferenceForm;
}

/** A label as Markdown matches it: trimmed, white space collapsed, letter case folded. */
export const { normalizeReference } = new MarkdownIt().utils;
