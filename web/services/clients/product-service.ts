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
    let body: RegistrationAnswer = {};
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

// The remote service's health: the answer's status, or null when none came within 5000 ms.
export async function checkProductServiceHealth(timeoutMs = 5000): Promise<{ ok: boolean; status: number } | null> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetch(`${CLOUD_SERVICE_URL}/health`, { signal: controller.signal });
    return { ok: response.ok, status: response.status };
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}
