import { isZelvo } from './shellDetection';
import { openExternal } from './openExternal';
import { forwardConsoleLine, setupNativeConsole } from './consoleForwarding';
import { addCloseGuard, type CloseGuard } from './closeRequest';

export { isZelvo, openExternal, forwardConsoleLine, setupNativeConsole, addCloseGuard, type CloseGuard };

// One frozen object for chunks that reach the bridge on demand.
export const platform = Object.freeze({ isZelvo, openExternal, setupNativeConsole });
