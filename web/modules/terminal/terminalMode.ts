// Which of the two terminal protocols the page speaks: the local one inside the desktop shell.
import { isZelvo } from '../../app/platform/shellDetection';

export function isNativeMode(): boolean {
  return isZelvo();
}
