import { Schema } from 'prosemirror-model'
import { marks } from './schema-marks'
import { nodes } from './schema-nodes'

/** The document model of the Markdown editor. */
export const markdownSchema = new Schema({ nodes, marks })
