// Times of the chat history in the user's locale.

/** The time of a date-time text, or null when it names none. */
export function chatTimeOf(value: string | null | undefined): number | null {
  if (!value) return null;
  const time = Date.parse(value);
  return Number.isNaN(time) ? null : time;
}

/** The local time of day, the hour as a plain number and the minutes as two digits; "" without a time. */
export function formatChatTime(value: string | null | undefined, locales?: Intl.LocalesArgument): string {
  const time = chatTimeOf(value);
  return time === null ? '' : new Date(time).toLocaleTimeString(locales, { hour: 'numeric', minute: '2-digit' });
}
