// Maps any thrown error to the status and {error} body the service answers with.

// SQLite result codes that are the caller's fault rather than the service's.
function sqliteStatus(code) {
  if (code.startsWith('SQLITE_CONSTRAINT')) return 409;
  if (code === 'SQLITE_BUSY' || code === 'SQLITE_LOCKED') return 503;
  if (code === 'SQLITE_CANTOPEN' || code === 'SQLITE_NOTADB' || code === 'SQLITE_CORRUPT') return 400;
  if (code === 'SQLITE_READONLY') return 403;
  if (code === 'SQLITE_IOERR' || code.startsWith('SQLITE_IOERR_') || code === 'SQLITE_FULL') return 500;
  return 400;
}

const FS_STATUS = {
  ENOENT: [404, 'No such file or directory'],
  ENOTDIR: [400, 'Not a directory'],
  EISDIR: [400, 'Is a directory'],
  EEXIST: [409, 'Path already exists'],
  ENOTEMPTY: [409, 'Directory not empty'],
  EACCES: [403, 'Permission denied'],
  EPERM: [403, 'Operation not permitted'],
  ENAMETOOLONG: [400, 'Path too long'],
  ELOOP: [400, 'Too many symbolic links'],
};

export function errorReply(err) {
  if (err && err.name === 'SqliteError' && typeof err.code === 'string') {
    return { status: sqliteStatus(err.code), body: { error: err.message } };
  }
  // better-sqlite3 raises a plain TypeError or RangeError for bad bindings.
  if ((err instanceof TypeError || err instanceof RangeError) && /bind|parameter/i.test(err.message)) {
    return { status: 400, body: { error: err.message } };
  }
  if (err && typeof err.code === 'string' && FS_STATUS[err.code] && !err.statusCode) {
    const [status, text] = FS_STATUS[err.code];
    return { status, body: { error: text } };
  }
  const status = err && err.statusCode >= 400 && err.statusCode < 600 ? err.statusCode : 500;
  const message = status >= 500 ? 'Internal error' : (err && err.message) || 'Request failed';
  return { status, body: { error: message } };
}
