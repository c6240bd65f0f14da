// The product site, a build setting of the page (vite/build-settings.ts).
export { PRODUCT_SITE_URL } from '../app/buildSettings';

// The label of a link to the site: its host name, or the address as it stands when it is none.
export function siteLabel(url: string): string {
  try {
    return new URL(url).hostname || url;
  } catch {
    return url;
  }
}
