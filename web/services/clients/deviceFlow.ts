// GitHub device-flow sign-in through the workspace service.
import { jsonBody, serviceRequest } from '../api';

export interface DeviceFlowStart {
  userCode: string;
  verificationUri: string;
  deviceCode: string;
  expiresIn: number;
  interval: number;
}

export interface DeviceFlowUser {
  id: number | string;
  login: string;
  name?: string | null;
  avatarUrl?: string | null;
}

export interface DeviceFlowPoll {
  success?: boolean;
  accessToken?: string;
  user?: DeviceFlowUser;
  slowDown?: boolean;
  [field: string]: unknown;
}

export function startGitHubDeviceFlow() {
  return serviceRequest<DeviceFlowStart>('/auth/github/device', { method: 'POST' });
}

export function pollGitHubDeviceFlow(deviceCode: string) {
  return serviceRequest<DeviceFlowPoll>('/auth/github/device/poll', jsonBody('POST', { deviceCode }));
}
