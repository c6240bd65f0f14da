// Failures the user has to see: a negative notification with the failure's text.
import { Notify } from 'quasar';

export function notifyFailure(message: string): void {
  Notify.create({ type: 'negative', message, position: 'bottom-right', timeout: 6000 });
}
