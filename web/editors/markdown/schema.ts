import { Schema } from 'prosemirror-model';
import { marks } from './schemaMarks';
import { nodes } from './schemaNodes';

/** The document model of the Markdown editor. */
export const markdownSchema = new Schema({ nodes, marks });
