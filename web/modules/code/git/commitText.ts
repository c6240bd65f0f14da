// The parts of a commit message as the history shows them.

const SUBJECT_LIMIT = 60;

/** The first line; one longer than 60 characters keeps 57 and ends in "...". */
export function commitSubject(message: string): string {
  const subject = message.split('\n')[0] ?? '';
  return subject.length > SUBJECT_LIMIT ? `${subject.slice(0, SUBJECT_LIMIT - 3)}...` : subject;
}

/** Every line after the first, trimmed. */
export function commitBody(message: string): string {
  return message.split('\n').slice(1).join('\n').trim();
}
