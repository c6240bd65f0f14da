// The main stylesheet, in order: bundled fonts, the kit's rules, then ours so they win.
import '@quasar/extras/roboto-font/roboto-font.css';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/dist/quasar.css';
import './brand.css';
import './global.css';
