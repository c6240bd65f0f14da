// Service bases of the page.
import { isZelvo } from '../app/platform/shellDetection';
import { CLOUD_SERVICE_URL, CONTAINER_MANAGER_PORT } from '../app/buildSettings';

export {
  CLOUD_SERVICE_URL,
  CONTAINER_MANAGER_PORT,
  NATIVE_BACKEND_HOST,
  NATIVE_BACKEND_PORT,
  TERMINAL_PROXY_HOST,
  TERMINAL_PROXY_PORT,
} from '../app/buildSettings';

export const LOCAL_SERVICE_URL = 'http://localhost:4446';
export const LOG_ENDPOINT = 'http://127.0.0.1:4446/log';

// The code host's web domain: the endpoint of GitHub accounts and the host `getRepoKey` recognises.
export const GITHUB_WEB_DOMAIN = 'github.com';

// Credential of the plugin-settings calls when the page holds no plugin token.
export const DEFAULT_PLUGIN_CREDENTIAL = 'default';

// Decided once, when this module is first loaded; never re-evaluated.
const SERVICE_BASE = isZelvo() ? LOCAL_SERVICE_URL : CLOUD_SERVICE_URL;

export function getLocalServiceUrl(): string {
  return LOCAL_SERVICE_URL;
}

export function getServiceBaseUrl(): string {
  return SERVICE_BASE;
}

export function getContainerManagerUrl(): string {
  return `http://localhost:${CONTAINER_MANAGER_PORT}`;
}
