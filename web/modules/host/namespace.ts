import * as registry from './moduleRegistry';
import * as extensionPoints from './extensionPoints';
import * as services from './moduleServices';
import * as contexts from './contextProviders';
import * as featureRegistry from './featureRegistry';
import * as settings from './settingsRegistry';
import { hasModuleFeatures, loadAllModuleFeatures } from './featuresLoader';
import ExtensionPoint from './ExtensionPoint.vue';

/** The module system as one read-only object, loaded on demand by those who need it. */
export const modulesNamespace = Object.freeze({
  ...registry,
  ...extensionPoints,
  ...services,
  ...contexts,
  ...featureRegistry,
  ...settings,
  loadAllModuleFeatures,
  hasModuleFeatures,
  ExtensionPoint,
});

export type ModulesNamespace = typeof modulesNamespace;
