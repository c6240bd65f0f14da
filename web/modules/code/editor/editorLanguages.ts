// The grammar the code editor uses for each language id; any other id is shown as plain text.
import type { Extension } from '@codemirror/state';
import { cpp } from '@codemirror/lang-cpp';
import { css } from '@codemirror/lang-css';
import { go } from '@codemirror/lang-go';
import { html } from '@codemirror/lang-html';
import { java } from '@codemirror/lang-java';
import { javascript } from '@codemirror/lang-javascript';
import { json } from '@codemirror/lang-json';
import { markdown } from '@codemirror/lang-markdown';
import { php } from '@codemirror/lang-php';
import { python } from '@codemirror/lang-python';
import { rust } from '@codemirror/lang-rust';
import { sql } from '@codemirror/lang-sql';
import { xml } from '@codemirror/lang-xml';
import { yaml } from '@codemirror/lang-yaml';

const scripts = () => javascript({ jsx: true });
const typedScripts = () => javascript({ jsx: true, typescript: true });
const styles = () => css();

const GRAMMARS = new Map<string, () => Extension>([
  ['javascript', scripts],
  ['jsx', scripts],
  ['typescript', typedScripts],
  ['tsx', typedScripts],
  ['html', html],
  // Single-file view components: markup with script and style blocks.
  ['vue', html],
  ['css', styles],
  ['scss', styles],
  ['sass', styles],
  ['less', styles],
  ['json', json],
  ['python', python],
  ['sql', sql],
  ['xml', xml],
  ['yaml', yaml],
  ['cpp', cpp],
  ['c', cpp],
  ['java', java],
  ['rust', rust],
  ['go', go],
  ['php', php],
  ['markdown', markdown],
  ['md', markdown],
]);

/** The language ids that have a grammar. */
export const GRAMMAR_IDS: readonly string[] = [...GRAMMARS.keys()];

export function grammarFor(languageId: string): Extension {
  return GRAMMARS.get(languageId)?.() ?? [];
}
