// Runs in the game's runtime before it starts: the stored settings live in the browser's IndexedDB,
// mounted at /data, loaded before the game reads them and written back after every change the game
// makes (it calls Module.flopfightStored). Only one tab of the site plays at a time: the others wait for
// its lock and are told so, since two games writing one store would make or lose coins.
(function () {
  if (typeof window === 'undefined') return;  // under node: a headless run keeps its settings in memory
  const LOCK = 'flopfight-settings';
  const DATA = '/data';
  let mounted = false;
  let syncing = false;
  let again = false;
  const tell = (name, text) => { if (Module[name]) Module[name](text); };

  function store() {
    if (!mounted) return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) tell('flopfightNotice', 'Your progress could not be saved in this browser (' + err + ').');
      if (again) { again = false; store(); }
    });
  }
  Module.flopfightStored = store;
  // A last copy when the page goes away or out of sight, in case a change is still on its way.
  window.addEventListener('pagehide', store);
  document.addEventListener('visibilitychange', () => { if (document.hidden) store(); });

  function load() {
    FS.mkdir(DATA);
    FS.mount(IDBFS, {}, DATA);
    FS.syncfs(true, (err) => {
      mounted = !err;
      if (err) tell('flopfightNotice', 'This browser keeps no progress (' + err + '): coins last until the page closes.');
      Module.removeRunDependency('flopfight-settings');
    });
  }
  // The lock is held for as long as the page lives (its promise never settles).
  const hold = () => new Promise(() => {});
  Module.preRun = [].concat(Module.preRun || []);
  Module.preRun.push(() => {
    Module.addRunDependency('flopfight-settings');
    if (!navigator.locks) { load(); return; }
    navigator.locks.request(LOCK, { ifAvailable: true }, (lock) => {
      if (lock) { load(); return hold(); }
      tell('flopfightWaiting', 'Flopfight is open in another tab. Close it to play here.');
      navigator.locks.request(LOCK, () => { tell('flopfightResumed'); load(); return hold(); });
      return undefined;
    });
  });
})();
