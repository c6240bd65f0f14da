// The tables the page reads and writes, created at start. Columns keep the page's order;
// the page relies on INSERT OR REPLACE replacing a row with the same key.
// Ids carry no type affinity, so a numeric id read back is the number that was written.

const TABLES = [
  `CREATE TABLE IF NOT EXISTS git_credentials (
    id NOT NULL PRIMARY KEY,
    provider TEXT,
    provider_user_id TEXT,
    provider_username TEXT,
    provider_display_name TEXT,
    provider_email TEXT,
    provider_avatar_url TEXT,
    provider_account_type TEXT,
    access_token TEXT,
    refresh_token TEXT,
    token_expires_at TEXT,
    scopes TEXT,
    gitea_instance_url TEXT,
    created_at TEXT,
    updated_at TEXT,
    last_used_at TEXT
  )`,
  `CREATE INDEX IF NOT EXISTS git_credentials_provider_user
    ON git_credentials (provider, provider_user_id)`,
  `CREATE TABLE IF NOT EXISTS plugins (
    id NOT NULL PRIMARY KEY,
    name TEXT,
    display_name TEXT,
    description TEXT,
    version TEXT,
    source TEXT,
    source_url TEXT,
    source_ref TEXT,
    local_path TEXT,
    container_id TEXT,
    enabled INTEGER,
    sandboxed INTEGER,
    author TEXT,
    homepage TEXT,
    license TEXT,
    keywords TEXT,
    permissions TEXT,
    settings TEXT,
    installed_at TEXT,
    updated_at TEXT,
    last_enabled_at TEXT
  )`,
  `CREATE TABLE IF NOT EXISTS settings (
    key TEXT NOT NULL PRIMARY KEY,
    value TEXT,
    updated_at TEXT
  )`,
  `CREATE TABLE IF NOT EXISTS gh_projects (
    id NOT NULL PRIMARY KEY,
    node_id TEXT,
    number INTEGER,
    title TEXT,
    description TEXT,
    org_login TEXT,
    owner_type TEXT,
    public INTEGER,
    state TEXT,
    is_template INTEGER,
    created_at TEXT,
    updated_at TEXT,
    closed_at TEXT,
    synced_at TEXT
  )`,
  `CREATE INDEX IF NOT EXISTS gh_projects_org ON gh_projects (org_login, state)`,
  `CREATE TABLE IF NOT EXISTS gh_repositories (
    id NOT NULL PRIMARY KEY,
    node_id TEXT,
    name TEXT,
    full_name TEXT,
    owner_login TEXT,
    owner_avatar_url TEXT,
    owner_type TEXT,
    private INTEGER,
    fork INTEGER,
    description TEXT,
    clone_url TEXT,
    ssh_url TEXT,
    html_url TEXT,
    default_branch TEXT,
    language TEXT,
    stargazers_count INTEGER,
    forks_count INTEGER,
    open_issues_count INTEGER,
    archived INTEGER,
    disabled INTEGER,
    pushed_at TEXT,
    created_at TEXT,
    updated_at TEXT,
    synced_at TEXT,
    is_shared INTEGER
  )`,
  `CREATE INDEX IF NOT EXISTS gh_repositories_owner ON gh_repositories (owner_login)`,
  `CREATE TABLE IF NOT EXISTS environments (
    id NOT NULL PRIMARY KEY,
    workspace_id TEXT,
    name TEXT,
    description TEXT,
    container_id TEXT,
    container_status TEXT,
    git_url TEXT,
    git_branch TEXT,
    repo_full_name TEXT,
    owner_login TEXT,
    owner_avatar_url TEXT,
    settings TEXT,
    error TEXT,
    created_at TEXT,
    updated_at TEXT,
    last_accessed_at TEXT
  )`,
  `CREATE TABLE IF NOT EXISTS local_repositories (
    id NOT NULL PRIMARY KEY,
    name TEXT,
    path TEXT,
    is_git_repo INTEGER,
    default_branch TEXT,
    remote_url TEXT,
    container_id TEXT,
    added_at TEXT,
    last_accessed_at TEXT
  )`,
  // The service's own record of environments and imported folders (no container engine here).
  `CREATE TABLE IF NOT EXISTS containers (
    id TEXT NOT NULL PRIMARY KEY,
    project_id TEXT,
    name TEXT,
    type TEXT NOT NULL,
    status TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
  )`,
];

// Columns added after their table first shipped: added to databases made before them.
const ADDED_COLUMNS = [
  // The credential-tool mounts recorded with an environment (JSON list).
  ['containers', 'mounts', 'TEXT'],
];

export function createTables(db) {
  db.transaction(() => {
    for (const sql of TABLES) db.exec(sql);
    for (const [table, column, type] of ADDED_COLUMNS) {
      const has = db.prepare(`SELECT 1 FROM pragma_table_info('${table}') WHERE name = ?`).get(column);
      if (!has) db.exec(`ALTER TABLE ${table} ADD COLUMN ${column} ${type}`);
    }
  })();
}
