// Accounts of the product service, one per GitHub user; registering hands out a session token.
import crypto from 'node:crypto';

const SESSION_SECONDS = 7 * 24 * 3600;

export function createProductAccounts(db) {
  db.exec(`CREATE TABLE IF NOT EXISTS product_users (
    github_id TEXT PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    created_at TEXT NOT NULL
  )`);
  const find = db.prepare('SELECT * FROM product_users WHERE github_id = ?');
  const insert = db.prepare('INSERT OR IGNORE INTO product_users (github_id, id, created_at) VALUES (?, ?, ?)');

  return {
    register(githubUser) {
      const githubId = String(githubUser.id);
      insert.run(githubId, crypto.randomUUID(), new Date().toISOString());
      const row = find.get(githubId);
      const accessToken = crypto.randomBytes(32).toString('base64url');
      return {
        success: true,
        accessToken,
        accessTokenExpiresIn: SESSION_SECONDS,
        user: {
          id: row.id,
          email: githubUser.email || null,
          displayName: githubUser.name || githubUser.login,
          avatarUrl: githubUser.avatarUrl || null,
          createdAt: row.created_at,
          metadata: { github_login: githubUser.login, github_id: githubUser.id },
        },
      };
    },
  };
}
