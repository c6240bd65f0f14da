// The credential tools the terminal module knows: command-line tools that need a folder or socket
// of the user's machine inside an environment.
import type { ToolMount } from '../terminalTypes';

export interface CredentialTool {
  id: string;
  name: string;
  description: string;
  icon: string;
  mounts: ToolMount[];
}

export interface CredentialToolStatus extends CredentialTool {
  available: boolean;
  enabled: boolean;
}

const tool = (
  id: string,
  name: string,
  description: string,
  icon: string,
  hostPath: string,
  containerPath: string,
  readOnly: boolean,
): CredentialTool => ({
  id,
  name,
  description,
  icon,
  mounts: [{ hostPath, containerPath, readOnly }],
});

export const CREDENTIAL_TOOLS: readonly CredentialTool[] = [
  tool(
    'claude',
    'Claude CLI',
    'Anthropic Claude Code CLI for AI-assisted development',
    'smart_toy',
    '~/.claude',
    '/home/developer/.claude',
    false,
  ),
  tool(
    'gh',
    'GitHub CLI',
    'GitHub CLI credentials (gh must be installed in container)',
    'code',
    '~/.config/gh',
    '/home/developer/.config/gh',
    true,
  ),
  tool(
    'docker',
    'Docker Socket',
    'Docker socket for container management from within container',
    'inventory_2',
    '/var/run/docker.sock',
    '/var/run/docker.sock',
    false,
  ),
  tool('aws', 'AWS Credentials', 'AWS credentials and config', 'cloud', '~/.aws', '/home/developer/.aws', true),
  tool(
    'gcloud',
    'Google Cloud Credentials',
    'Google Cloud Platform credentials',
    'cloud',
    '~/.config/gcloud',
    '/home/developer/.config/gcloud',
    true,
  ),
  tool('kube', 'Kubernetes Config', 'Kubernetes cluster config (~/.kube)', 'hub', '~/.kube', '/home/developer/.kube', true),
  tool('ssh', 'SSH Keys', 'SSH keys and config for remote access', 'vpn_key', '~/.ssh', '/home/developer/.ssh', true),
];

export const findCredentialTool = (id: string): CredentialTool | undefined => CREDENTIAL_TOOLS.find((t) => t.id === id);
