// Mounts a settings page with the component kit, the way the settings dialog shows it.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Notify, Quasar } from 'quasar';
import { vi } from 'vitest';
import type { Component } from 'vue';
import type { SettingsFake } from './settingsFake';

export async function mountPage(page: Component, fake: SettingsFake): Promise<VueWrapper> {
  const wrapper = mount(page, {
    global: { plugins: [[Quasar, { plugins: { Notify } }], fake.pinia] },
    attachTo: document.body,
  });
  await settle();
  return wrapper;
}

// Lets every pending answer and render through; only the page's own timers are fake.
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await flushPromises();
}

export function useSettingsTimers(): void {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
}

// Text of the document: dialogs live outside the page's own element.
export const bodyText = (): string => document.body.textContent?.replace(/\s+/g, ' ') ?? '';

// A button by its label (the kit puts the label in a block of its own, beside any icon).
export function buttonNamed(label: string, root: ParentNode = document.body): HTMLButtonElement {
  const labelOf = (b: Element) => (b.querySelector('.block') ?? b).textContent?.trim();
  const button = [...root.querySelectorAll('button')].find((b) => labelOf(b) === label);
  if (!button) throw new Error(`no button "${label}" in: ${bodyText()}`);
  return button;
}

export async function click(element: Element): Promise<void> {
  (element as HTMLElement).click();
  await settle();
}
