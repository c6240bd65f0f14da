// Which code host the service talks to: GitHub's API when a device-flow client id is configured,
// else the offline code host.
export function isOfflineCodeHost(config) {
  return !config.githubClientId;
}
