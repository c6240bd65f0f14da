import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installRecordingFetch, type RecordingFetch } from './recordingFetch';
import { filesApi } from '../../../services/clients/files';
import { gitApi } from '../../../services/clients/git';
import { submodulesApi } from '../../../services/clients/submodules';
import { commentsApi } from '../../../services/clients/comments';
import * as device from '../../../services/clients/deviceFlow';
import * as github from '../../../services/clients/github';
import * as containers from '../../../services/clients/containers';
import * as remote from '../../../services/clients/remoteGit';
import * as localPlugins from '../../../services/clients/localPlugins';
import * as pluginFiles from '../../../services/clients/pluginFiles';
import * as viewers from '../../../services/clients/fileViewers';

const S = 'http://localhost:4446';
let fetch: RecordingFetch;

beforeEach(() => {
  setActivePinia(createPinia());
  fetch = installRecordingFetch(() => ({
    body: { content: 'x', data: 1, tables: [], columns: [], valid: true, settings: { a: 1 } },
  }));
});

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

type Case = [name: string, call: () => Promise<unknown>, method: string, url: string, body?: unknown];

const cases: Case[] = [
  ['tree of the root, no hidden files: no query', () => filesApi.getFileTree('p1'), 'GET', `${S}/files/p1/tree`],
  ['tree with hidden files', () => filesApi.getFileTree('p1', '/', true), 'GET', `${S}/files/p1/tree?showHidden=true`],
  ['tree of a folder', () => filesApi.getFileTree('p1', 'src/a b'), 'GET', `${S}/files/p1/tree?path=src%2Fa%20b`],
  ['stat', () => filesApi.statFile('p1', 'a.ts'), 'GET', `${S}/files/p1/stat?path=a.ts`],
  ['read', () => filesApi.readFile('p1', 'dir/a.ts'), 'GET', `${S}/files/p1/read?path=dir%2Fa.ts`],
  ['write', () => filesApi.writeFile('p1', 'a', 'hi'), 'POST', `${S}/files/p1/write`, { path: 'a', content: 'hi' }],
  ['mkdir', () => filesApi.createDirectory('p1', 'd'), 'POST', `${S}/files/p1/mkdir`, { path: 'd' }],
  ['delete', () => filesApi.deleteFile('p1', 'a&b'), 'DELETE', `${S}/files/p1?path=a%26b`],
  ['move', () => filesApi.moveFile('p1', 'a', 'b'), 'POST', `${S}/files/p1/move`, { from: 'a', to: 'b' }],
  ['copy', () => filesApi.copyFile('p1', 'a', 'b'), 'POST', `${S}/files/p1/copy`, { from: 'a', to: 'b' }],
  [
    'upload',
    () => filesApi.uploadFile('p1', 'i.png', 'AA=='),
    'POST',
    `${S}/files/p1/upload`,
    { path: 'i.png', content: 'AA==', encoding: 'base64' },
  ],
  ['status', () => gitApi.getStatus('p1'), 'GET', `${S}/git/p1/status`],
  ['status of a submodule', () => gitApi.getStatus('p1', 'libs/core'), 'GET', `${S}/git/p1/status?submodulePath=libs%2Fcore`],
  ['diff', () => gitApi.getDiff('p1', 'a.ts', 'libs/x'), 'GET', `${S}/git/p1/diff?file=a.ts&submodulePath=libs%2Fx`],
  ['log', () => gitApi.getLog('p1'), 'GET', `${S}/git/p1/log?limit=50`],
  ['commit files', () => gitApi.getCommitFiles('p1', 'abc1'), 'GET', `${S}/git/p1/commit/abc1/files`],
  ['commit diff', () => gitApi.getCommitDiff('p1', 'abc1', 'a.ts'), 'GET', `${S}/git/p1/commit/abc1/diff?path=a.ts`],
  ['stage', () => gitApi.stage('p1', ['a', 'b']), 'POST', `${S}/git/p1/stage`, { files: ['a', 'b'] }],
  ['unstage', () => gitApi.unstage('p1', ['a'], 'm'), 'POST', `${S}/git/p1/unstage`, { files: ['a'], submodulePath: 'm' }],
  ['commit', () => gitApi.commit('p1', 'msg'), 'POST', `${S}/git/p1/commit`, { message: 'msg' }],
  ['submodules', () => submodulesApi.list('p1'), 'GET', `${S}/git/p1/submodules`],
  ['submodule pull', () => submodulesApi.pull('p1', 'm'), 'POST', `${S}/git/p1/submodules/pull`, { submodulePath: 'm' }],
  ['submodule push', () => submodulesApi.push('p1', 'm'), 'POST', `${S}/git/p1/submodules/push`, { submodulePath: 'm' }],
  ['submodule fetch', () => submodulesApi.fetch('p1', 'm'), 'POST', `${S}/git/p1/submodules/fetch`, { submodulePath: 'm' }],
  ['submodule init', () => submodulesApi.init('p1'), 'POST', `${S}/git/p1/submodules/init`],
  ['commit comments', () => commentsApi.getCommitComments('p1', 'h'), 'GET', `${S}/git/p1/comments/commit/h`],
  [
    'add commit comment',
    () => commentsApi.addCommitComment('p1', 'h', 'hi', 'c0'),
    'POST',
    `${S}/git/p1/comments/commit/h`,
    { body: 'hi', parentId: 'c0' },
  ],
  ['file comments', () => commentsApi.getFileComments('p1', 'a.ts', 'h'), 'GET', `${S}/git/p1/comments/file?path=a.ts&commit=h`],
  [
    'add file comment',
    () => commentsApi.addFileComment('p1', { path: 'a', lineNumber: 3, lineType: 'addition', contextLines: ['x'], body: 'b' }),
    'POST',
    `${S}/git/p1/comments/file`,
    { path: 'a', lineNumber: 3, lineType: 'addition', contextLines: ['x'], body: 'b' },
  ],
  [
    'update comment',
    () => commentsApi.updateComment('p1', 'c1', 'new', 'file', 'a.ts'),
    'PUT',
    `${S}/git/p1/comments/c1`,
    { body: 'new', type: 'file', target: 'a.ts' },
  ],
  [
    'delete file comment outside a commit',
    () => commentsApi.deleteComment('p1', 'c1', 'file', 'a.ts'),
    'DELETE',
    `${S}/git/p1/comments/c1?type=file&target=a.ts`,
  ],
  [
    'delete commit comment',
    () => commentsApi.deleteComment('p1', 'c1', 'commit', 'h', 'h'),
    'DELETE',
    `${S}/git/p1/comments/c1?type=commit&target=h&commit=h`,
  ],
  ['device flow start', () => device.startGitHubDeviceFlow(), 'POST', `${S}/auth/github/device`],
  ['device flow poll', () => device.pollGitHubDeviceFlow('d1'), 'POST', `${S}/auth/github/device/poll`, { deviceCode: 'd1' }],
  ['orgs', () => github.listGitHubOrgs('t'), 'GET', `${S}/github/orgs`],
  ['repos of an owner only', () => github.listGitHubRepos('t', { owner: 'acme' }), 'GET', `${S}/github/repos?owner=acme`],
  [
    'repos of a typed owner',
    () => github.listGitHubRepos('t', { owner: 'acme', ownerType: 'organization' }),
    'GET',
    `${S}/github/repos?owner=acme&owner_type=organization`,
  ],
  ['projects', () => github.listGitHubProjects('t', 'octo'), 'GET', `${S}/github/projects?owner=octo&owner_type=user`],
  [
    'create repo for a user',
    () => github.createGitHubRepo('t', { name: 'n', private: true }),
    'POST',
    `${S}/github/repos`,
    { name: 'n', private: true },
  ],
  [
    'create repo in an org',
    () => github.createGitHubRepo('t', { name: 'n', description: 'd', private: false, org: 'acme' }),
    'POST',
    `${S}/github/repos`,
    { name: 'n', description: 'd', private: false, org: 'acme' },
  ],
  ['create container', () => containers.createContainer('env-1'), 'POST', `${S}/containers`, { projectId: 'env-1' }],
  ['container status', () => containers.getContainer('c1'), 'GET', `${S}/containers/c1`],
  ['start container', () => containers.startContainer('c1'), 'POST', `${S}/containers/c1/start`],
  ['stop container', () => containers.stopContainer('c1'), 'POST', `${S}/containers/c1/stop`],
  ['delete container', () => containers.deleteContainer('c1'), 'DELETE', `${S}/containers/c1`],
  [
    'import container',
    () => containers.createImportContainer('My App'),
    'POST',
    `${S}/containers`,
    { name: 'My App', type: 'local-import' },
  ],
  ['remove import container', () => containers.removeImportContainer('c1'), 'DELETE', `${S}/containers/c1`],
  [
    'bulk upload',
    () => containers.uploadFilesBatch('c1', containers.bulkUploadBody([{ path: 'a', content: 'AA==', encoding: 'base64' }]), 1),
    'POST',
    `${S}/files/c1/bulk`,
    { files: [{ path: 'a', content: 'AA==', encoding: 'base64' }] },
  ],
  [
    'clone',
    () => remote.cloneRepository('p1', 'https://github.com/a/b.git', 'main', 'gh'),
    'POST',
    `${S}/git/p1/clone`,
    { url: 'https://github.com/a/b.git', branch: 'main', token: 'gh' },
  ],
  ['remote status', () => remote.getGitStatus('p1'), 'GET', `${S}/git/p1/status`],
  ['branches', () => remote.getGitBranches('p1'), 'GET', `${S}/git/p1/branches`],
  ['push', () => remote.gitPush('p1', undefined, 'main'), 'POST', `${S}/git/p1/push`, { remote: 'origin', branch: 'main' }],
  ['pull', () => remote.gitPull('p1', 'origin', 'dev'), 'POST', `${S}/git/p1/pull`, { remote: 'origin', branch: 'dev' }],
  [
    'pull with autostash',
    () => remote.gitPullAutostash('p1', undefined, 'dev'),
    'POST',
    `${S}/git/p1/pull`,
    { remote: 'origin', branch: 'dev', autostash: true },
  ],
  ['fetch', () => remote.gitFetch('p1'), 'POST', `${S}/git/p1/fetch`],
  ['add remote', () => remote.addGitRemote('p1', 'origin', 'u'), 'POST', `${S}/git/p1/remote`, { name: 'origin', url: 'u' }],
  ['batch status', () => remote.getGitBatchStatus(['a', 'b']), 'POST', `${S}/git/batch-status`, { projectIds: ['a', 'b'] }],
  [
    'create local plugin',
    () => localPlugins.createLocalPlugin({ name: 'N', id: 'n', includeExample: true }),
    'POST',
    `${S}/plugins/local`,
    { name: 'N', id: 'n', includeExample: true },
  ],
  ['start local plugin', () => localPlugins.startLocalPlugin('n'), 'POST', `${S}/plugins/local/n/start`],
  ['stop local plugin', () => localPlugins.stopLocalPlugin('n'), 'POST', `${S}/plugins/local/n/stop`],
  ['rebuild local plugin', () => localPlugins.rebuildLocalPlugin('n'), 'POST', `${S}/plugins/local/n/rebuild`],
  ['delete local plugin', () => localPlugins.deleteLocalPlugin('n'), 'DELETE', `${S}/plugins/local/n`],
  [
    'workspace plugin file',
    () => pluginFiles.readWorkspacePluginFile('env', '/sub/main.js', 'main.js'),
    'GET',
    `${S}/files/env/read?path=%2Fsub%2Fmain.js`,
  ],
  ['validate local plugin', () => pluginFiles.validateLocalPlugin('/x/p'), 'GET', `${S}/plugins/local/validate?path=%2Fx%2Fp`],
  ['plugin settings', () => pluginFiles.getPluginSettings('p'), 'GET', `${S}/plugins/p/settings`],
  [
    'save plugin settings',
    () => pluginFiles.savePluginSettings('p', { a: 2 }),
    'PUT',
    `${S}/plugins/p/settings`,
    { settings: { a: 2 } },
  ],
  ['JSON file', () => viewers.readJsonFile('p1', 'a.json'), 'GET', `${S}/files/p1/json?path=a.json`],
  ['JSON text', () => viewers.readJsonText('p1', 'a b.json'), 'GET', `${S}/files/p1/json?path=a%20b.json&format=text`],
  [
    'save JSON text',
    () => viewers.writeJsonText('p1', 'a.json', '[1]\n'),
    'PUT',
    `${S}/files/p1/json?path=a.json`,
    { text: '[1]\n' },
  ],
  ['SQLite tables', () => viewers.listSqliteTables('p1', 'db.sqlite'), 'GET', `${S}/files/p1/sqlite/tables?path=db.sqlite`],
  [
    'SQLite rows',
    () => viewers.querySqliteTable('p1', 'db.sqlite', { table: 't', search: 'x y' }),
    'GET',
    `${S}/files/p1/sqlite/query?path=db.sqlite&table=t&limit=100&offset=0&search=x%20y`,
  ],
  ['SQLite schema', () => viewers.getSqliteSchema('p1', 'd', 't'), 'GET', `${S}/files/p1/sqlite/schema?path=d&table=t`],
  [
    'SQLite execute',
    () => viewers.executeSqlite('p1', 'd', 'DELETE FROM t WHERE id = ?', [1], 'Failed to delete'),
    'POST',
    `${S}/files/p1/sqlite/execute?path=d`,
    { sql: 'DELETE FROM t WHERE id = ?', params: [1] },
  ],
  [
    'SQLite select',
    () => viewers.selectSqlite('p1', 'd', 'SELECT 1', 'Query failed'),
    'POST',
    `${S}/files/p1/sqlite/select?path=d`,
    { sql: 'SELECT 1' },
  ],
];

describe('client requests', () => {
  it.each(cases)('%s', async (_name, call, method, url, body) => {
    await call();
    expect(fetch.requests).toHaveLength(1);
    expect(fetch.last()).toMatchObject({ method, url });
    expect(fetch.last().body).toEqual(body);
  });

  it('GitHub calls carry the token; file calls without a linked user carry no Authorization', async () => {
    await github.listGitHubOrgs('gh-t');
    expect(fetch.last().headers).toEqual({ 'content-type': 'application/json', 'x-github-token': 'gh-t' });
    await filesApi.readFile('p', 'a');
    expect(fetch.last().headers).toEqual({ 'content-type': 'application/json' });
    await viewers.readJsonFile('p', 'a');
    expect(fetch.last().headers).toEqual({});
  });

  it('plugin settings use the stored plugin token, else the default credential', async () => {
    await pluginFiles.getPluginSettings('p');
    expect(fetch.last().headers).toEqual({ authorization: 'Bearer default' });
    localStorage.setItem('quorvel-token', 'qt');
    await expect(pluginFiles.getPluginSettings('p')).resolves.toEqual({ a: 1 });
    expect(fetch.last().headers).toEqual({ authorization: 'Bearer qt' });
    fetch.reply(() => ({ status: 500, body: {} }));
    await expect(pluginFiles.getPluginSettings('p')).resolves.toBeNull();
  });

  it('local plugin files are read uncached with a time stamp', async () => {
    await pluginFiles.readLocalPluginFile('/x/My Plugin', 'main.js');
    expect(fetch.last().url).toMatch(
      /^http:\/\/localhost:4446\/plugins\/local\/read\?path=%2Fx%2FMy%20Plugin%2Fmain\.js&_t=\d+$/,
    );
    expect(fetch.last().init.cache).toBe('no-store');
  });
});

describe('failure texts of the direct calls', () => {
  const cases: [
    string,
    () => Promise<unknown>,
    { status: number; body?: unknown; text?: string; statusText?: string },
    string,
  ][] = [
    [
      'bulk upload',
      () => containers.uploadFilesBatch('c', containers.bulkUploadBody([]), 3),
      { status: 500, text: '' },
      'Failed to upload files batch 3',
    ],
    [
      'bulk upload with error',
      () => containers.uploadFilesBatch('c', containers.bulkUploadBody([]), 3),
      { status: 413, body: { error: 'Too large' } },
      'Too large',
    ],
    ['import container', () => containers.createImportContainer('n'), { status: 500, body: {} }, 'Failed to create container'],
    [
      'workspace plugin file',
      () => pluginFiles.readWorkspacePluginFile('e', '/m.js', 'm.js'),
      { status: 404, statusText: 'Not Found', body: {} },
      'Failed to fetch m.js: 404 Not Found',
    ],
    [
      'local plugin file with error',
      () => pluginFiles.readLocalPluginFile('/x', 'm.js'),
      { status: 404, body: { error: 'No such file' } },
      'Failed to fetch m.js: No such file',
    ],
    [
      'local plugin file without',
      () => pluginFiles.readLocalPluginFile('/x', 'm.js'),
      { status: 500, statusText: 'Server Error', text: '' },
      'Failed to fetch m.js: Server Error',
    ],
    ['validate', () => pluginFiles.validateLocalPlugin('/x'), { status: 500, text: '' }, 'Request failed: 500'],
    [
      'save plugin settings',
      () => pluginFiles.savePluginSettings('p', {}),
      { status: 403, statusText: 'Forbidden', body: {} },
      'Failed to save settings: Forbidden',
    ],
    ['JSON viewer', () => viewers.readJsonText('p', 'a'), { status: 500, body: {} }, 'Failed to load JSON'],
    ['JSON embed', () => viewers.readJsonFile('p', 'a', 'Failed to load'), { status: 500, body: {} }, 'Failed to load'],
    ['save JSON', () => viewers.writeJsonText('p', 'a', '1'), { status: 400, body: { error: 'Invalid JSON' } }, 'Invalid JSON'],
    ['SQLite tables', () => viewers.listSqliteTables('p', 'a'), { status: 500, body: {} }, 'Failed to load tables'],
    ['SQLite rows', () => viewers.querySqliteTable('p', 'a', { table: 't' }), { status: 500, body: {} }, 'Failed to load data'],
    ['SQLite schema', () => viewers.getSqliteSchema('p', 'a', 't'), { status: 500, body: {} }, 'Failed to load schema'],
    [
      'SQLite save',
      () => viewers.executeSqlite('p', 'a', 'x', [], 'Failed to save'),
      { status: 500, body: {} },
      'Failed to save',
    ],
    [
      'SQL embed',
      () => viewers.selectSqlite('p', 'a', 'x', 'Failed to execute query'),
      { status: 400, body: { error: 'near "x": syntax error' } },
      'near "x": syntax error',
    ],
  ];
  it.each(cases)('%s', async (_name, call, reply, text) => {
    fetch.reply(() => reply);
    await expect(call()).rejects.toThrow(new Error(text));
  });
});
