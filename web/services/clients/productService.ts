// The product's remote service: registration with a GitHub token and the health check.
import { CLOUD_SERVICE_URL } from '../config';

export interface QuorvelUser {
  id: string;
  email?: string | null;
  displayName?: string | null;
  avatarUrl?: string | null;
  createdAt?: string;
  metadata?: { github_login?: string; github_id?: string | number } | null;
}

export interface RegistrationAnswer {
  success?: boolean;
  accessToken?: string;
  user?: QuorvelUser;
  accessTokenExpiresIn?: number;
  error?: string;
}

// Always the remote service, also inside the desktop shell.
export async function registerGitHubToken(githubToken: string): Promise<RegistrationAnswer> {
  const response = await fetch(`${CLOUD_SERVICE_URL}/auth/github-register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ githubToken }),
  });
  if (!response.ok) {
    let body: RegistrationAnswer;
    try {
      body = ((await response.json()) as RegistrationAnswer) ?? {};
    } catch {
      body = {};
    }
    throw new Error(body.error || 'Failed to register with Quorvel');
  }
  const answer = (await response.json()) as RegistrationAnswer;
  if (answer.success === false) throw new Error(answer.error || 'Registration failed');
  return answer;
}

// The remote service's health: fails with "Server returned <status>" for an answer that is no success,
// and with the request's own failure (the platform's time-out text after 5000 ms) when none came.
export async function checkProductServiceHealth(timeoutMs = 5000): Promise<void> {
  const response = await fetch(`${CLOUD_SERVICE_URL}/health`, { signal: AbortSignal.timeout(timeoutMs) });
  if (!response.ok) throw new Error(`Server returned ${response.status}`);
}
