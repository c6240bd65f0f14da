// Puts the plugin interface object on the page; nothing to install until plugins land.
export default function pluginApi(): void {}
