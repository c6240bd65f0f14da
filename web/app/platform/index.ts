import { isZelvo } from './shell-detection'
import { openExternal } from './open-external'
import { forwardConsoleLine, setupNativeConsole } from './console-forwarding'

export { isZelvo, openExternal, forwardConsoleLine, setupNativeConsole }

// One frozen object for chunks that reach the bridge on demand.
export const platform = Object.freeze({ isZelvo, openExternal, setupNativeConsole })
