// Addresses of the code host, for repositories the top bar has to make up from a name alone.
import { GITHUB_WEB_DOMAIN } from '../services';

export const CODE_HOST_WEB_URL = `https://${GITHUB_WEB_DOMAIN}`;
export const CODE_HOST_SSH_PREFIX = `git@${GITHUB_WEB_DOMAIN}:`;

export const codeHostCloneUrl = (fullName: string) => `${CODE_HOST_WEB_URL}/${fullName}.git`;
export const codeHostSshUrl = (fullName: string) => `${CODE_HOST_SSH_PREFIX}${fullName}.git`;
export const codeHostWebUrl = (fullName: string) => `${CODE_HOST_WEB_URL}/${fullName}`;

// The folder of an environment's working copy on this machine.
export const WORKSPACE_FOLDER = 'Quorvel';
// Used when the shell cannot tell the home folder.
export const FALLBACK_HOME_DIR = '/tmp';
export const environmentFolder = (home: string, environmentId: string) =>
  `${home.replace(/\/+$/, '')}/${WORKSPACE_FOLDER}/${environmentId}`;
