// Sends clicks on web links to the built-in browser module; nothing to install until that module lands.
export default function linkInterceptor(): void {}
