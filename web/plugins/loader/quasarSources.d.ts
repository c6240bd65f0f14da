// The component kit's source modules, imported by path for the plugins' namespace.
declare module 'quasar/src/*.js';
