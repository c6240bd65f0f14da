/// <reference types="vite/client" />

declare const __CLOUD_SERVICE_URL__: string;
declare const __CONTAINER_MANAGER_PORT__: string;
declare const __NATIVE_BACKEND_HOST__: string;
declare const __NATIVE_BACKEND_PORT__: string;
declare const __TERMINAL_PROXY_HOST__: string;
declare const __TERMINAL_PROXY_PORT__: string;
declare const __PLUGIN_SETTINGS_CREDENTIAL__: string;
declare const __PRODUCT_SITE_URL__: string;
declare const __PRODUCT_DOMAIN__: string;
declare const __PLUGIN_TEMPLATE_DOCS_URL__: string;

declare module '*.vue' {
  import type { DefineComponent } from 'vue';
  const component: DefineComponent<object, object, unknown>;
  export default component;
}

// URL of the page-capture renderer's script asset (vite/pagecanvasAsset.ts).
declare module 'virtual:pagecanvas-url' {
  const url: string;
  export default url;
}
