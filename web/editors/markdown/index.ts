export { markdownSchema } from './schema';
export { headingSlug } from './headingSlug';
export { markdownParser } from './parser';
export { DocumentWriter, markdownSerializer } from './serializer';
export { DONE_TASK_GLYPH, OPEN_TASK_GLYPH } from './tasks';
