// Whether the host of a web address answers at all. A frame whose load fails fires no event in the
// web view (it stays blank and loading for ever), so the view asks the host itself: a HEAD of its root,
// without credentials, whose answer the page cannot read and does not need to.
export async function hostAnswers(address: string, signal: AbortSignal): Promise<boolean> {
  let root: string;
  try {
    const parsed = new URL(address);
    root = `${parsed.protocol}//${parsed.host}/`;
  } catch {
    return false;
  }
  try {
    await fetch(root, { method: 'HEAD', mode: 'no-cors', credentials: 'omit', cache: 'no-store', signal });
    return true;
  } catch {
    return false;
  }
}
