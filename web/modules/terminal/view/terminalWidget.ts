// The terminal widget of a view: the emulator with its fit, search and web-link add-ons, made from
// the terminal settings.
import { Terminal, type ILinkProvider, type ITerminalOptions } from '@xterm/xterm';
import { FitAddon } from '@xterm/addon-fit';
import { SearchAddon, type ISearchOptions } from '@xterm/addon-search';
import { WebLinksAddon } from '@xterm/addon-web-links';
import type { TerminalConfig } from '../terminalTypes';
import { widgetTheme } from './terminalThemes';
import { findFileLinks } from './fileLinks';

export interface TerminalWidget {
  terminal: Terminal;
  fit: FitAddon;
  search: SearchAddon;
}

/** What settings changes apply to a live widget; scrollback and copy-on-select stay as created. */
export function liveOptions(settings: TerminalConfig): ITerminalOptions {
  return {
    cursorBlink: settings.cursorBlink,
    cursorStyle: settings.cursorStyle,
    fontSize: settings.fontSize,
    fontFamily: settings.fontFamily,
    lineHeight: settings.lineHeight,
    theme: widgetTheme(settings.theme),
  };
}

function openWebLink(_event: MouseEvent, uri: string): void {
  if (/^https?:\/\//.test(uri)) window.open(uri, '_blank', 'noopener,noreferrer');
}

export function createTerminalWidget(settings: TerminalConfig): TerminalWidget {
  const terminal = new Terminal({
    ...liveOptions(settings),
    scrollback: settings.scrollback,
    allowProposedApi: true,
    macOptionClickForcesSelection: true,
  });
  // Alternate scroll off: in the alternate screen, without a program that reads the mouse, the
  // widget would turn wheel turns into arrow keys.
  terminal.attachCustomWheelEventHandler(
    () => !(terminal.buffer.active.type === 'alternate' && terminal.modes.mouseTrackingMode === 'none'),
  );
  const fit = new FitAddon();
  const search = new SearchAddon();
  terminal.loadAddon(fit);
  terminal.loadAddon(search);
  terminal.loadAddon(new WebLinksAddon(openWebLink));
  return { terminal, fit, search };
}

/** Links over the file paths of each line the widget asks about. */
export function fileLinkProvider(terminal: Terminal, open: (text: string) => void): ILinkProvider {
  return {
    provideLinks(lineNumber, callback) {
      const text = terminal.buffer.active.getLine(lineNumber - 1)?.translateToString(true) ?? '';
      const links = findFileLinks(text).map((link) => ({
        text: link.text,
        range: { start: { x: link.startColumn, y: lineNumber }, end: { x: link.endColumn, y: lineNumber } },
        activate: () => open(link.text),
      }));
      callback(links.length > 0 ? links : undefined);
    },
  };
}

// Every match highlighted, the current one brighter, both marked in the overview ruler.
export const SEARCH_OPTIONS: ISearchOptions = {
  caseSensitive: false,
  wholeWord: false,
  regex: false,
  decorations: {
    matchBackground: '#6b4c00',
    activeMatchBackground: '#ffcc00',
    matchOverviewRuler: '#ffcc00',
    activeMatchColorOverviewRuler: '#ff6600',
  },
};
