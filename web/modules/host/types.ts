import type { Component } from 'vue';

/** A hook of a module; may return a promise, which is awaited. */
export type ModuleHook = () => void | Promise<void>;

export type ModuleLifecycleState = 'registered' | 'activating' | 'active' | 'deactivating' | 'unregistering';

export interface ModuleDefinition {
  id: string;
  name: string;
  icon?: string;
  order?: number;
  version?: string;
  /** "overlay" makes the module an overlay; anything else is a default module. */
  renderMode?: string;
  navigationComponent?: Component;
  mainComponent?: Component;
  contextComponent?: Component;
  requiresRepository?: boolean;
  dependencies?: string[];
  onRegister?: ModuleHook;
  onActivate?: ModuleHook;
  onDeactivate?: ModuleHook;
  /** What the module keeps per repository; the repository switch saves and restores it. */
  repoState?: ModuleRepoState;
}

/** Where a repository's saved state goes back in. */
export interface RepoStateTarget {
  environmentId?: string;
  projectId?: string;
}

/** A module's state kept per repository: saved when the repository is left, restored when it is chosen. */
export interface ModuleRepoState {
  exportState(): unknown;
  /** `saved` is null when nothing was kept for the repository, or when no repository is chosen. */
  importState(saved: unknown, target: RepoStateTarget): void | Promise<void>;
  /** Edits that leaving the repository would throw away; settled with the user first (false: stay). */
  hasUnsavedChanges?(): boolean;
  settleUnsavedChanges?(): Promise<boolean>;
}

/** A plain record chosen by whoever shows an extension point. */
export type ExtensionContext = Record<string, unknown>;

export interface ExtensionPointDefinition {
  id: string;
  name: string;
  description: string;
  type: string;
  moduleId: string;
}

export interface ExtensionAction {
  id: string;
  label: string;
  icon?: string;
  tooltip?: string;
  shortcut?: string;
  separator?: boolean;
  order: number;
  condition?: (context: ExtensionContext) => unknown;
  handler?: (context: ExtensionContext) => unknown;
  data?: { component?: Component; props?: Record<string, unknown> } & Record<string, unknown>;
  moduleId: string;
}

/** What a caller passes to `injectAction`: order and owner are filled in. */
export type ExtensionActionInput = Omit<ExtensionAction, 'order' | 'moduleId'> & { order?: number };

export type ServiceHandler = (args: Record<string, unknown>) => unknown;

export interface ModuleService {
  moduleId: string;
  serviceName: string;
  handler: ServiceHandler;
  description?: string;
}

export interface ContextProvider {
  id: string;
  name: string;
  icon: string;
  component: Component;
  closeable?: boolean;
  moduleId?: string;
}

export interface ContextOverride {
  providerId: string;
  props: Record<string, unknown>;
  isOverride: true;
}

export type FeatureCategory = 'general' | 'advanced' | 'experimental';

export interface FeatureDeclaration {
  id: string;
  name: string;
  description: string;
  default: boolean;
  category: FeatureCategory | string;
  experimental?: boolean;
}

export interface FeaturesManifest {
  module: { id: string; name?: string; version?: string };
  features: FeatureDeclaration[];
}

export interface ModuleFeature extends FeatureDeclaration {
  moduleId: string;
  moduleName: string;
}

export interface SettingsPanel {
  id: string;
  name: string;
  icon: string;
  order?: number;
  component: Component;
  group?: string;
  groupOrder?: number;
  moduleId?: string;
}

export type GroupedSettingsEntry = { type: 'group'; name: string } | { type: 'panel'; panel: SettingsPanel };
