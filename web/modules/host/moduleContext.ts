// The stack of modules whose hooks are running; the registries read its top to
// record which module declared what.
const stack: string[] = [];

export function pushModuleContext(moduleId: string): void {
  stack.push(moduleId);
}

export function popModuleContext(): void {
  stack.pop();
}

export function getCurrentModule(): string | null {
  return stack.length > 0 ? stack[stack.length - 1] : null;
}

/** Pushes the id; null pops. */
export function setCurrentModule(moduleId: string | null): void {
  if (moduleId === null) popModuleContext();
  else pushModuleContext(moduleId);
}

/** Runs a module's hook with its id on the context stack, popping it again whatever happens. */
export async function runInModuleContext(moduleId: string, hook: () => unknown): Promise<void> {
  pushModuleContext(moduleId);
  try {
    await hook();
  } finally {
    popModuleContext();
  }
}
