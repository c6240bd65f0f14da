// The parts the code editor is built from, in order. Line numbers, the tab size, word wrapping, the
// minimap and the undo history sit in compartments, so that they can be switched (or, for the history,
// started afresh) in a running editor.
import { closeBrackets } from '@codemirror/autocomplete';
import { history } from '@codemirror/commands';
import {
  bracketMatching,
  defaultHighlightStyle,
  foldGutter,
  indentOnInput,
  indentUnit,
  syntaxHighlighting,
} from '@codemirror/language';
import { highlightSelectionMatches, search } from '@codemirror/search';
import { Compartment, EditorState, Prec, type Extension } from '@codemirror/state';
import { oneDark } from '@codemirror/theme-one-dark';
import {
  crosshairCursor,
  drawSelection,
  dropCursor,
  EditorView,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
  rectangularSelection,
  tooltips,
  type ViewUpdate,
} from '@codemirror/view';
import { checkerFor } from './editorCheckers';
import { editorKeymap } from './editorKeymap';
import { grammarFor } from './editorLanguages';
import { editorTheme } from './editorTheme';
import { minimap as minimapOf } from './minimap';

export interface EditorSwitches {
  readonly history: Compartment;
  readonly lineNumbers: Compartment;
  readonly tabSize: Compartment;
  readonly wrapping: Compartment;
  readonly minimap: Compartment;
}

export function createSwitches(): EditorSwitches {
  return {
    history: new Compartment(),
    lineNumbers: new Compartment(),
    tabSize: new Compartment(),
    wrapping: new Compartment(),
    minimap: new Compartment(),
  };
}

// The line-number gutter and the highlight of the active line's number.
export const numbering = (on: boolean): Extension => (on ? [lineNumbers(), highlightActiveLineGutter()] : []);

// A tab is drawn this many columns wide, and indenting inserts as many spaces.
export const tabWidth = (size: number): Extension => [EditorState.tabSize.of(size), indentUnit.of(' '.repeat(size))];

export const wrapping = (on: boolean): Extension => (on ? EditorView.lineWrapping : []);

// Blocks for the text, the overlay of the visible part always shown, line 1 marked in the gutter.
const MINIMAP = minimapOf({ marks: { 1: '#444' } });

export const minimap = (on: boolean): Extension => (on ? MINIMAP : []);

export interface EditorSetup {
  language: string;
  readonly: boolean;
  lineNumbers: boolean;
  tabSize: number;
  wordWrap: boolean;
  showMinimap: boolean;
  onSave: () => void;
  onUpdate: (update: ViewUpdate) => void;
}

export function editorExtensions(switches: EditorSwitches, setup: EditorSetup): Extension[] {
  return [
    switches.lineNumbers.of(numbering(setup.lineNumbers)),
    foldGutter(),
    switches.tabSize.of(tabWidth(setup.tabSize)),
    switches.history.of(history()),
    drawSelection(),
    dropCursor(),
    rectangularSelection(),
    crosshairCursor(),
    highlightActiveLine(),
    highlightSelectionMatches(),
    search({ top: true }),
    bracketMatching(),
    closeBrackets(),
    indentOnInput(),
    syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
    oneDark,
    // Themes listed earlier win, so the module's own style is raised above the dark theme.
    Prec.high(editorTheme),
    grammarFor(setup.language),
    checkerFor(setup.language),
    // The editor is laid out on its own (see its component's style), which would hold its tooltips
    // inside its edges; they are shown on the page instead.
    tooltips({ parent: document.body }),
    keymap.of(editorKeymap(setup.onSave)),
    switches.wrapping.of(wrapping(setup.wordWrap)),
    switches.minimap.of(minimap(setup.showMinimap)),
    EditorView.updateListener.of(setup.onUpdate),
    EditorState.readOnly.of(setup.readonly),
    EditorView.perLineTextDirection.of(true),
    EditorView.contentAttributes.of({ autocomplete: 'off', autocorrect: 'off', autocapitalize: 'off', spellcheck: 'false' }),
  ];
}
