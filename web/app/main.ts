import './styles';
import { createApplication } from './start/createApplication';
import { runBoot } from './boot/runner';
import { bootSteps } from './boot/steps';

const { app, router, store } = createApplication();

void runBoot({
  app,
  router,
  store,
  steps: bootSteps,
  urlPath: window.location.pathname + window.location.search + window.location.hash,
  navigate: (address) => {
    window.location.href = address;
  },
  mount: () => {
    app.use(router);
    app.mount('#q-app');
    // Read by bench/ to measure navigation to mount.
    performance.mark('app-mounted');
  },
});
