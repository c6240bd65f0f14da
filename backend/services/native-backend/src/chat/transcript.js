// One line of an assistant transcript (JSONL) as the records the service stores.
//   {"type":"summary","summary":…}                       names the conversation
//   {"type":"user"|"assistant","uuid":…,"timestamp":…,"message":{"content":…}}  a message
// Anything else is no record: the caller skips and counts it.

function partsOf(content) {
  const texts = [];
  const calls = [];
  const results = [];
  for (const part of content) {
    if (typeof part === 'string') {
      texts.push(part);
    } else if (part && typeof part === 'object') {
      if (part.type === 'text' && typeof part.text === 'string') texts.push(part.text);
      else if (part.type === 'tool_use') calls.push({ id: part.id, name: part.name, input: part.input ?? {} });
      else if (part.type === 'tool_result') {
        results.push({ tool_use_id: part.tool_use_id, content: part.content ?? '', is_error: part.is_error === true });
      }
    }
  }
  return {
    content: texts.join('\n'),
    tool_calls: calls.length ? JSON.stringify(calls) : null,
    tool_results: results.length ? JSON.stringify(results) : null,
  };
}

// → {kind: 'summary', summary} | {kind: 'message', message} | null
export function parseTranscriptLine(line) {
  if (line.trim() === '') return null;
  let obj;
  try {
    obj = JSON.parse(line);
  } catch {
    return null;
  }
  if (!obj || typeof obj !== 'object' || Array.isArray(obj)) return null;
  if (obj.type === 'summary') {
    return typeof obj.summary === 'string' ? { kind: 'summary', summary: obj.summary } : null;
  }
  if (obj.type !== 'user' && obj.type !== 'assistant') return null;
  if (typeof obj.uuid !== 'string' || obj.uuid === '') return null;
  const content = obj.message && typeof obj.message === 'object' ? obj.message.content : undefined;
  let fields;
  if (typeof content === 'string') fields = { content, tool_calls: null, tool_results: null };
  else if (Array.isArray(content)) fields = partsOf(content);
  else return null;
  return {
    kind: 'message',
    message: {
      id: obj.uuid,
      type: obj.type,
      timestamp: typeof obj.timestamp === 'string' ? obj.timestamp : null,
      ...fields,
    },
  };
}
