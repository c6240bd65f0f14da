// The top bar hands its context to the menus and dialogs inside it.
import { inject, provide, type InjectionKey } from 'vue';
import type { TopBarContext } from './context';
import type { SignIn } from './signIn';

export interface TopBarController {
  ctx: TopBarContext;
  signIn: SignIn;
}

const KEY: InjectionKey<TopBarController> = Symbol('top-bar');

export const provideTopBar = (controller: TopBarController) => provide(KEY, controller);

export function useTopBar(): TopBarController {
  const controller = inject(KEY);
  if (!controller) throw new Error('Top bar parts are used outside the top bar');
  return controller;
}
