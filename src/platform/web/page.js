// The page side of the browser build: the persistent data folder, sound that starts with the first
// touch, and the functions the page offers its host (the control protocol, the input log).
Module['tessaroo'] = (function () {
  var self = {
    dataReady: false,  // the stored files are back in the data folder
    mountPoint: null,
    dirty: false,      // something under the data folder changed since the last write-back
    syncing: false,
    syncs: 0,          // finished write-backs, for the page's host to wait on
    syncError: null,
  };

  function under(path) {
    return self.mountPoint !== null && typeof path === 'string' &&
      (path === self.mountPoint || path.indexOf(self.mountPoint + '/') === 0);
  }

  // Every way SQLite and the event log change files goes through one of these.
  function trackWrites() {
    function wrap(name, pathOf) {
      var original = FS[name];
      FS[name] = function () {
        var result = original.apply(FS, arguments);
        try {
          if (under(pathOf.apply(null, arguments))) self.dirty = true;
        } catch (e) { self.dirty = true; }
        return result;
      };
    }
    function streamPath(stream) { return stream && stream.path; }
    function plainPath(path) { return typeof path === 'string' ? path : (path && path.path); }
    function fdPath(fd) { var s = FS.getStream(fd); return s && s.path; }
    wrap('write', streamPath);
    wrap('ftruncate', fdPath);
    wrap('truncate', plainPath);
    wrap('unlink', plainPath);
    wrap('rmdir', plainPath);
    wrap('mkdir', plainPath);
    wrap('rename', function (from, to) { return under(from) ? from : to; });
  }

  self.mountData = function (folder) {
    FS.mkdirTree(folder);
    FS.mount(IDBFS, {}, folder);
    self.mountPoint = folder;
    trackWrites();
    FS.syncfs(true, function (err) {
      if (err) console.warn('tessaroo: stored data could not be read back: ' + err);
      self.dataReady = true;
    });
  };

  self.syncData = function () {
    if (!self.dirty || self.syncing || !self.dataReady) return;
    self.dirty = false;
    self.syncing = true;
    FS.syncfs(false, function (err) {
      self.syncing = false;
      if (err) {
        self.dirty = true;  // tried again after the next change or frame
        self.syncError = String(err);
        console.warn('tessaroo: saving to the browser storage failed: ' + err);
      } else {
        self.syncs++;
      }
    });
  };

  // Which tournament server the page plays on: the one its `server` address parameter names (checked
  // by the game), else the server it came from when that is a tessaroo-server (its health answer says
  // so), else none (the local tournament). serverChosen turns true once that is known.
  self.serverChosen = false;
  self.serverGiven = '';
  self.servedByServer = false;
  self.chooseServer = function () {
    var given = new URLSearchParams(location.search).get('server');
    if (given !== null) {
      self.serverGiven = given;
      self.serverChosen = true;
      return;
    }
    var controller = typeof AbortController === 'function' ? new AbortController() : null;
    var timer = setTimeout(function () { if (controller) controller.abort(); }, 3000);
    fetch('/v1/health', { cache: 'no-store', credentials: 'omit', signal: controller ? controller.signal : undefined })
      .then(function (r) { return r.json(); })
      .then(function (health) { self.servedByServer = !!health && typeof health === 'object' && 'database' in health; })
      .catch(function () { self.servedByServer = false; })
      .then(function () { clearTimeout(timer); self.serverChosen = true; });
  };

  // A hidden page gets no more animation frames, and may be closed while hidden: write back now.
  function leaving() { self.syncData(); }
  document.addEventListener('visibilitychange', function () {
    if (!document.hidden) return;
    if (self.started) Module.ccall('tess_web_hidden', null, [], []);
    leaving();
  });
  window.addEventListener('pagehide', leaving);

  // Browsers start sound only from a user gesture; the first touch, click or key resumes it.
  function unlockAudio() {
    var sdl = Module['SDL2'];
    var context = sdl && sdl.audioContext;
    if (!context) return;
    if (context.state === 'suspended') context.resume();
    if (context.state === 'running') {
      ['touchstart', 'touchend', 'pointerdown', 'mousedown', 'keydown'].forEach(function (type) {
        document.removeEventListener(type, unlockAudio, true);
      });
    }
  }
  ['touchstart', 'touchend', 'pointerdown', 'mousedown', 'keydown'].forEach(function (type) {
    document.addEventListener(type, unlockAudio, true);
  });
  self.audioState = function () {
    var sdl = Module['SDL2'];
    return sdl && sdl.audioContext ? sdl.audioContext.state : 'none';
  };

  return self;
})();

// The desktop's --control protocol, one JSON line in, one JSON line out.
Module['tessarooControl'] = function (line) {
  return Module.ccall('tess_web_control', 'string', ['string'], [String(line)]);
};

// The input log of this visit so far (what --record writes on the desktop), as text.
Module['tessarooInputLog'] = function () {
  return Module.ccall('tess_web_input_log', 'string', [], []);
};

// Saves the input log as a file, for --replay on the desktop.
Module['tessarooDownloadInputLog'] = function () {
  var blob = new Blob([Module['tessarooInputLog']()], { type: 'application/x-ndjson' });
  var link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = 'tessaroo-input.jsonl';
  document.body.appendChild(link);
  link.click();
  setTimeout(function () { URL.revokeObjectURL(link.href); link.remove(); }, 0);
};
