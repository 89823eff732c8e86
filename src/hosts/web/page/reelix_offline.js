// Offline play: after the first picture the page registers its service
// worker (reelix_sw.js), which keeps this folder's build; and when the game
// could not start from that kept copy, the page removes it and its worker
// (see reelix_page.js), to load once more from the network.
'use strict';

(function (page) {
  const usable = () => 'serviceWorker' in navigator && window.isSecureContext;
  page.keepOffline = function () {
    if (usable()) navigator.serviceWorker.register('reelix_sw.js').catch(() => {});
  };
  page.forgetKeptCopy = async function () {
    if (!usable()) return;
    const r = await navigator.serviceWorker.getRegistration();
    if (!r) return;
    const scope = r.scope;
    await r.unregister();
    // The worker names its caches after its folder (see reelix_sw.js).
    for (const name of await caches.keys())
      if (name.startsWith('reelix-') && name.endsWith(' ' + scope)) await caches.delete(name);
  };
})(ReelixPage);
