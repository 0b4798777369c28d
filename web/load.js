// Starts the page's module, and says on the page what keeps it from
// starting. A classic script, so that it runs where a module cannot (a page
// opened as a file). Once the page has started, a service worker keeps its
// files for use with no network.
(() => {
  const status = document.getElementById('load-status');
  const fail = (text) => {
    status.textContent = text;
    status.classList.add('problem');
    document.body.dataset.load = 'failed';
  };
  if (location.protocol === 'file:') {
    fail('This page cannot start from a file: browsers load its WebAssembly module only from a web server. ' +
      'Serve its folder (for example python3 -m http.server in it) and open the page at http://localhost:8000/.');
    return;
  }
  if (typeof WebAssembly !== 'object') {
    fail('This browser does not run WebAssembly, or has it turned off, and every answer here comes from a ' +
      'WebAssembly module. Open the page in a browser that runs it.');
    return;
  }
  import('./converter.js').then(() => {
    if ('serviceWorker' in navigator) {
      navigator.serviceWorker.register('sw.js').catch(() => {}); // the page works as well without
    }
  }, (error) => {
    fail(`The converter's module could not be loaded (${error.message}). ` +
      'Check the connection and reload the page.');
  });
})();
