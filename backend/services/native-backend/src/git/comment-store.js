// Review comments on commits and on diff lines, with one level of replies, in the service database.
import crypto from 'node:crypto';

const SCHEMA = `
CREATE TABLE IF NOT EXISTS code_comments (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('commit', 'file')),
  commit_hash TEXT,
  path TEXT,
  line_number INTEGER,
  line_type TEXT,
  context_lines TEXT,
  body TEXT NOT NULL,
  author TEXT NOT NULL,
  parent_id TEXT REFERENCES code_comments(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  updated_at TEXT
);
CREATE INDEX IF NOT EXISTS code_comments_target ON code_comments (project_id, kind, commit_hash, path);
`;

function toComment(row) {
  const c = { id: row.id, author: row.author, body: row.body, createdAt: row.created_at };
  if (row.updated_at) c.updatedAt = row.updated_at;
  if (row.parent_id) c.parentId = row.parent_id;
  if (row.kind === 'file') {
    c.path = row.path;
    if (row.commit_hash) c.commit = row.commit_hash;
    c.lineNumber = row.line_number;
    c.lineType = row.line_type;
    c.contextLines = row.context_lines ? JSON.parse(row.context_lines) : [];
  }
  return c;
}

// A target is what a comment list is about: a commit, or a file path with an optional commit.
function targetWhere(target) {
  if (target.kind === 'commit') return { sql: "kind = 'commit' AND commit_hash = ?", params: [target.commit] };
  return {
    sql: "kind = 'file' AND path = ? AND commit_hash IS ?",
    params: [target.path, target.commit ?? null],
  };
}

export function createCommentStore(db) {
  db.exec(SCHEMA);

  const byId = db.prepare('SELECT * FROM code_comments WHERE id = ? AND project_id = ?');

  return {
    list(projectId, target) {
      const w = targetWhere(target);
      return db
        .prepare(`SELECT * FROM code_comments WHERE project_id = ? AND ${w.sql} ORDER BY created_at, rowid`)
        .all(projectId, ...w.params)
        .map(toComment);
    },

    // → the new comment; { error } when parentId names no top-level comment of the same list.
    add(projectId, target, fields) {
      if (fields.parentId !== undefined && fields.parentId !== null) {
        const parent = byId.get(fields.parentId, projectId);
        const w = targetWhere(target);
        const same = parent && db.prepare(`SELECT 1 FROM code_comments WHERE id = ? AND ${w.sql}`).get(parent.id, ...w.params);
        if (!same) return { error: 'Parent comment not found' };
        if (parent.parent_id) return { error: 'Replies go one level deep' };
      }
      const row = {
        id: crypto.randomUUID(),
        project_id: projectId,
        kind: target.kind,
        commit_hash: target.commit ?? null,
        path: target.kind === 'file' ? target.path : null,
        line_number: fields.lineNumber ?? null,
        line_type: fields.lineType ?? null,
        context_lines: target.kind === 'file' ? JSON.stringify(fields.contextLines ?? []) : null,
        body: fields.body,
        author: fields.author,
        parent_id: fields.parentId ?? null,
        created_at: new Date().toISOString(),
      };
      db.prepare(
        `INSERT INTO code_comments (id, project_id, kind, commit_hash, path, line_number, line_type, context_lines, body, author, parent_id, created_at)
         VALUES (@id, @project_id, @kind, @commit_hash, @path, @line_number, @line_type, @context_lines, @body, @author, @parent_id, @created_at)`,
      ).run(row);
      return { comment: toComment(byId.get(row.id, projectId)) };
    },

    // The comment with that id in the project, when it is of the given kind and about the given target.
    find(projectId, id, kind, targetValue) {
      const row = byId.get(id, projectId);
      if (!row || row.kind !== kind) return null;
      const actual = kind === 'commit' ? row.commit_hash : row.path;
      return actual === targetValue ? row : null;
    },

    update(projectId, id, body) {
      db.prepare('UPDATE code_comments SET body = ?, updated_at = ? WHERE id = ? AND project_id = ?').run(
        body,
        new Date().toISOString(),
        id,
        projectId,
      );
      return toComment(byId.get(id, projectId));
    },

    // Deletes the comment and its replies.
    remove(projectId, id) {
      const tx = db.transaction(() => {
        db.prepare('DELETE FROM code_comments WHERE parent_id = ? AND project_id = ?').run(id, projectId);
        db.prepare('DELETE FROM code_comments WHERE id = ? AND project_id = ?').run(id, projectId);
      });
      tx();
    },
  };
}
