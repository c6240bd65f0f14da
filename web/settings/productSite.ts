// The product site, a build setting of the page (vite/build-settings.ts).
declare const __PRODUCT_SITE_URL__: string;

export const PRODUCT_SITE_URL: string = __PRODUCT_SITE_URL__;

// The label of a link to the site: its host name, or the address as it stands when it is none.
export function siteLabel(url: string): string {
  try {
    return new URL(url).hostname || url;
  } catch {
    return url;
  }
}
