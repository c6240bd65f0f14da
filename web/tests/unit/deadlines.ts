// One generous deadline for every wait on a condition in the unit tests: `vi.waitFor` gives up after a
// second unless told otherwise, which a loaded two-core machine can take for an import alone. A wait
// that names its own time keeps it.
import { vi } from 'vitest';

const DEADLINE_MS = 60_000;
const waitFor = vi.waitFor.bind(vi);
vi.waitFor = ((callback, options) =>
  waitFor(callback, typeof options === 'number' ? options : { timeout: DEADLINE_MS, ...options })) as typeof vi.waitFor;
