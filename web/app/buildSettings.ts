// The page's build settings, fixed at build time (see vite/build-settings.ts for defaults).
export const CLOUD_SERVICE_URL: string = __CLOUD_SERVICE_URL__;
export const CONTAINER_MANAGER_PORT: string = __CONTAINER_MANAGER_PORT__;
export const NATIVE_BACKEND_HOST: string = __NATIVE_BACKEND_HOST__;
export const NATIVE_BACKEND_PORT: string = __NATIVE_BACKEND_PORT__;
export const TERMINAL_PROXY_HOST: string = __TERMINAL_PROXY_HOST__;
export const TERMINAL_PROXY_PORT: string = __TERMINAL_PROXY_PORT__;
export const PLUGIN_SETTINGS_CREDENTIAL: string = __PLUGIN_SETTINGS_CREDENTIAL__;
export const PLUGIN_TEMPLATE_DOCS_URL: string = __PLUGIN_TEMPLATE_DOCS_URL__;
export const PRODUCT_SITE_URL: string = __PRODUCT_SITE_URL__;
export const PRODUCT_DOMAIN: string = __PRODUCT_DOMAIN__;
