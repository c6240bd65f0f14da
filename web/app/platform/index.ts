import { isZelvo } from './shell-detection'
import { openExternal } from './open-external'
import { forwardConsoleLine, setupNativeConsole } from './console-forwarding'
import { addCloseGuard, type CloseGuard } from './close-request'

export { isZelvo, openExternal, forwardConsoleLine, setupNativeConsole, addCloseGuard, type CloseGuard }

// One frozen object for chunks that reach the bridge on demand.
export const platform = Object.freeze({ isZelvo, openExternal, setupNativeConsole })
