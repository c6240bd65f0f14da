// Times of the chat history in the user's locale.

const TIME_OF_DAY: Intl.DateTimeFormatOptions = { hour: 'numeric', minute: '2-digit' };
// Making a format is far dearer than using one: a long conversation formats thousands of times.
const formats = new Map<string, Intl.DateTimeFormat>();

/** A format of the given options for the locales (the user's when none are given), made once. */
export function chatDateFormat(options: Intl.DateTimeFormatOptions, locales?: Intl.LocalesArgument): Intl.DateTimeFormat {
  const key = JSON.stringify([locales ?? null, options]);
  let format = formats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locales, options);
    formats.set(key, format);
  }
  return format;
}

/** The time of a date-time text, or null when it names none. */
export function chatTimeOf(value: string | null | undefined): number | null {
  if (!value) return null;
  const time = Date.parse(value);
  return Number.isNaN(time) ? null : time;
}

/** The local time of day, the hour as a plain number and the minutes as two digits; "" without a time. */
export function formatChatTime(value: string | null | undefined, locales?: Intl.LocalesArgument): string {
  const time = chatTimeOf(value);
  return time === null ? '' : chatDateFormat(TIME_OF_DAY, locales).format(time);
}
