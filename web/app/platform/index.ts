import { isZelvo } from './shellDetection';
import { openExternal } from './openExternal';
import { forwardConsoleLine, setupNativeConsole } from './consoleForwarding';
import { addCloseGuard, type CloseGuard } from './closeRequest';
import { whenIdle } from './whenIdle';

export { isZelvo, openExternal, forwardConsoleLine, setupNativeConsole, addCloseGuard, type CloseGuard, whenIdle };

// One frozen object for chunks that reach the bridge on demand.
export const platform = Object.freeze({ isZelvo, openExternal, setupNativeConsole });
