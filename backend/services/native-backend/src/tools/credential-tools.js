// The credential tools the terminal module knows, each with the one folder or socket of the
// user's machine it needs. Nothing else is ever probed or recorded as a mount.
import fs from 'node:fs';
import { expandHome } from '../shared/home-path.js';

export const CREDENTIAL_TOOLS = [
  { id: 'claude', hostPath: '~/.claude', containerPath: '/home/developer/.claude', readOnly: false },
  { id: 'gh', hostPath: '~/.config/gh', containerPath: '/home/developer/.config/gh', readOnly: true },
  { id: 'docker', hostPath: '/var/run/docker.sock', containerPath: '/var/run/docker.sock', readOnly: false },
  { id: 'aws', hostPath: '~/.aws', containerPath: '/home/developer/.aws', readOnly: true },
  { id: 'gcloud', hostPath: '~/.config/gcloud', containerPath: '/home/developer/.config/gcloud', readOnly: true },
  { id: 'kube', hostPath: '~/.kube', containerPath: '/home/developer/.kube', readOnly: true },
  { id: 'ssh', hostPath: '~/.ssh', containerPath: '/home/developer/.ssh', readOnly: true },
];

// Ids of the known tools whose host path exists, in table order, among `requested` ids.
export function availableTools(home, requested) {
  return CREDENTIAL_TOOLS.filter((t) => requested.has(t.id) && fs.existsSync(expandHome(home, t.hostPath))).map((t) => t.id);
}

// The known mount equal to `m` ({hostPath, containerPath, readOnly}), or undefined.
export function knownMount(m) {
  if (!m || typeof m !== 'object') return undefined;
  return CREDENTIAL_TOOLS.find(
    (t) => t.hostPath === m.hostPath && t.containerPath === m.containerPath && t.readOnly === m.readOnly,
  );
}
