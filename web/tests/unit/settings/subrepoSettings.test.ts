import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import SubrepoSettings from '../../../settings/SubrepoSettings.vue';
import { useCodeModuleStore, type SubmoduleInfo } from '../../../modules/code/codeStore';
import type { Reply } from '../services/recordingFetch';
import { bodyText, buttonNamed, click, mountPage } from './mountPage';
import { settingsFake, type SettingsFake } from './settingsFake';

const notified = vi.hoisted(() => [] as string[]);
vi.mock('../../../workspace/notify', () => ({ notifyFailure: (message: string) => notified.push(message) }));

let fake: SettingsFake;

const sub = (path: string, status: string, extra: Partial<SubmoduleInfo> = {}): SubmoduleInfo => ({
  name: path,
  path,
  url: `file:///bare/${path}.git`,
  branch: '',
  status: status as SubmoduleInfo['status'],
  ahead: 0,
  behind: 0,
  ...extra,
});
const LIST = '/git/p1/submodules';

function serve(submodules: SubmoduleInfo[]): void {
  fake.routes.set(`GET ${LIST}`, { body: { submodules } });
}

beforeEach(() => {
  fake = settingsFake();
  notified.length = 0;
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  useCodeModuleStore().currentProjectId = 'p1';
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

const badge = (path: string) => document.querySelector(`[data-submodule="${path}"] [data-test="submodule-status"]`);
const action = (path: string, name: string) => document.querySelector(`[data-submodule="${path}"] [data-action="${name}"]`)!;
const actions = () => fake.calls().filter((c) => c.startsWith('POST '));

describe('SubrepoSettings', () => {
  it('shows each status with its colour, icon and label, an unknown one as it is, and the counts above 0', async () => {
    serve([
      sub('a', 'clean'),
      sub('b', 'dirty'),
      sub('c', 'ahead', { ahead: 2 }),
      sub('d', 'behind', { behind: 3 }),
      sub('e', 'diverged', { ahead: 1, behind: 1 }),
      sub('f', 'uninitialized'),
      sub('g', 'detached'),
    ]);
    const page = await mountPage(SubrepoSettings, fake);
    const shown = ['a', 'b', 'c', 'd', 'e', 'f', 'g'].map((p) => [
      badge(p)!.className.match(/bg-(\w+)/)![1],
      badge(p)!.textContent!.trim(),
    ]);
    expect(shown).toEqual([
      ['green', 'checkClean'],
      ['orange', 'editModified'],
      ['blue', 'arrow_upwardAhead'],
      ['purple', 'arrow_downwardBehind'],
      ['red', 'sync_problemDiverged'],
      ['grey', 'hourglass_emptyNot initialized'],
      ['grey', 'helpdetached'],
    ]);
    expect(page.get('[data-submodule="c"] [data-test="submodule-counts"]').text()).toBe('2 ahead');
    expect(page.get('[data-submodule="d"] [data-test="submodule-counts"]').text()).toBe('3 behind');
    expect(page.find('[data-submodule="a"] [data-test="submodule-counts"]').exists()).toBe(false);
    expect(bodyText()).toContain('Some submodules are not initialized. Click to run git submodule update --init --recursive');
    page.unmount();
  });

  it.each([
    ['without a project', null, /No project selected\s*Select a repository to view its submodules/],
    ['for a project without submodules', 'p1', /No submodules found\s*This project doesn't have any git submodules/],
  ])('shows its empty state %s, without the round buttons', async (_name, project, text) => {
    serve([]);
    useCodeModuleStore().currentProjectId = project;
    const page = await mountPage(SubrepoSettings, fake);
    expect(bodyText()).toMatch(text);
    expect(page.find('[data-test="fetch-all"]').exists()).toBe(false);
    expect(page.find('[data-test="initialize-all"]').exists()).toBe(false);
    page.unmount();
  });

  it.each<[string, Reply, string[]]>([
    [
      'a refusal with its stderr',
      { body: { success: false, error: 'git push failed', stderr: ' ! [rejected] HEAD -> main (non-fast-forward)\n' } },
      ['! [rejected] HEAD -> main (non-fast-forward)'],
    ],
    [
      'a refusal without stderr by its error',
      { body: { success: false, error: 'Submodule not initialized: a', stderr: '' } },
      ['Submodule not initialized: a'],
    ],
    ['a failed request by its message', { status: 500, body: { error: 'Project not found' } }, ['Project not found']],
    ['nothing for a success', { body: { success: true, stderr: 'Everything up-to-date' } }, []],
  ])('shows %s', async (_name, answer, shown) => {
    serve([sub('a', 'clean')]);
    fake.routes.set(`POST ${LIST}/push`, answer);
    const page = await mountPage(SubrepoSettings, fake);
    await click(action('a', 'push'));
    expect(notified).toEqual(shown);
    expect(action('a', 'push').classList.contains('q-btn--loading')).toBe(false);
    page.unmount();
  });

  it('"Fetch All" goes on after a refusal and ends at the first failed request, showing each failure', async () => {
    serve([sub('a', 'clean'), sub('b', 'clean'), sub('c', 'clean'), sub('d', 'clean')]);
    const answers: Reply[] = [
      { body: { success: false, stderr: 'fatal: a is unreachable' } },
      { body: { success: true } },
      { status: 500, body: { error: 'Request failed for c' } },
      { body: { success: true } },
    ];
    fake.routes.set(`POST ${LIST}/fetch`, () => answers.shift()!);
    const page = await mountPage(SubrepoSettings, fake);
    await click(buttonNamed('Fetch All'));
    expect(actions()).toEqual(Array(3).fill(`POST ${LIST}/fetch`));
    expect(
      fake.fetch.requests.filter((r) => r.url.endsWith('/fetch')).map((r) => (r.body as { submodulePath: string }).submodulePath),
    ).toEqual(['a', 'b', 'c']);
    expect(notified).toEqual(['fatal: a is unreachable', 'Request failed for c']);
    expect(page.get('[data-test="fetch-all"]').classes()).not.toContain('q-btn--loading');
    page.unmount();
  });

  it('initialises all submodules and shows a refusal', async () => {
    serve([sub('a', 'uninitialized')]);
    fake.routes.set(`POST ${LIST}/init`, {
      body: { success: false, error: 'git submodule failed', stderr: "fatal: repository 'x' does not exist" },
    });
    const page = await mountPage(SubrepoSettings, fake);
    await click(buttonNamed('Initialize All Submodules'));
    expect(notified).toEqual(["fatal: repository 'x' does not exist"]);

    fake.routes.set(`POST ${LIST}/init`, { body: { success: true } });
    serve([sub('a', 'clean')]);
    await click(buttonNamed('Initialize All Submodules'));
    expect(badge('a')!.textContent).toContain('Clean');
    expect(page.find('[data-test="initialize"]').exists()).toBe(false);
    page.unmount();
  });
});
