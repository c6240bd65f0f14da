// Standard Base64 of a file's bytes, without building one argument list over the whole file.

// A multiple of 3, so that the encoded chunks join without padding in between.
const CHUNK = 3 * 8192;

type WithToBase64 = Uint8Array & { toBase64?: () => string };

export function bytesToBase64(bytes: Uint8Array): string {
  const native = (bytes as WithToBase64).toBase64;
  if (typeof native === 'function') return native.call(bytes);
  return chunkedBase64(bytes);
}

export function chunkedBase64(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let start = 0; start < bytes.length; start += CHUNK) {
    const chunk = bytes.subarray(start, start + CHUNK);
    let binary = '';
    for (let i = 0; i < chunk.length; i += 1024) {
      binary += String.fromCharCode.apply(null, chunk.subarray(i, i + 1024) as unknown as number[]);
    }
    parts.push(btoa(binary));
  }
  return parts.join('');
}
