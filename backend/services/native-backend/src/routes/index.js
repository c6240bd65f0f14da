// Every endpoint group of the service; each module exports register(app, ctx).
import * as log from './log.js';
import * as db from './db.js';
import * as terminalToken from './terminal-token.js';
import * as files from './files.js';
import * as fileViewers from './file-viewers.js';
import * as sqlite from './sqlite.js';
import * as containers from './containers.js';
import * as git from './git.js';
import * as gitRemote from './git-remote.js';
import * as submodules from './submodules.js';
import * as comments from './comments.js';
import * as codehost from './codehost.js';
import * as product from './product.js';
import * as wsFiles from './ws-files.js';
import * as chatHistory from './chat-history.js';
import * as tools from './tools.js';
import * as site from './site.js';
import * as plugins from './plugins.js';
import * as terminals from './terminals.js';

export const routeModules = [
  log,
  db,
  terminalToken,
  files,
  fileViewers,
  sqlite,
  containers,
  git,
  gitRemote,
  submodules,
  comments,
  codehost,
  product,
  wsFiles,
  chatHistory,
  tools,
  site,
  plugins,
  terminals,
];
