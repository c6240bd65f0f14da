// Every endpoint group of the service; each module exports register(app, ctx).
import * as log from './log.js';

export const routeModules = [log];
