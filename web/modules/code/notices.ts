// Short notices at the edge of the page: a success, or a failure with its text.
import { Notify } from 'quasar';

export function notifySuccess(message: string): void {
  Notify.create({ type: 'positive', message });
}

export function notifyFailure(message: string): void {
  Notify.create({ type: 'negative', message });
}
