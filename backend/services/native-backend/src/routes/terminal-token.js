// POST /terminal/token: a short-lived bearer token for the file, git and terminal calls.
// The page sends the linked account's GitHub token in X-GitHub-Token and no body.
export function register(app, { tokens }) {
  app.post('/terminal/token', async (req, reply) => {
    const githubToken = req.headers['x-github-token'];
    if (typeof githubToken !== 'string' || githubToken.trim() === '') {
      return reply.code(401).send({ error: 'Missing X-GitHub-Token header' });
    }
    const { token, expiresIn } = tokens.issue();
    return { token, expiresIn };
  });
}
