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

  // Storage the browser will not give (a private window, storage switched off): the game plays with its
  // files in memory for this visit, and says so.
  self.storageLost = null;  // why, once the player was told
  function storageUnusable(why) {
    if (self.storageLost) return;
    self.storageLost = String(why);
    console.warn('tessaroo: no persistent storage: ' + why);
    self.notify('Your progress can\'t be saved in this browser mode', 8000);
  }

  // Asks IndexedDB for the data folder's database before handing it to IDBFS, which aborts the page
  // where there is none and hangs where it refuses to open. done(true) when it opens.
  function probeStorage(name, done) {
    var answered = false;
    function answer(ok, why) {
      if (answered) return;
      answered = true;
      if (!ok) storageUnusable(why);
      done(ok);
    }
    var request;
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) return answer(false, 'no IndexedDB');
      request = indexedDB.open(name);
    } catch (e) {
      return answer(false, e);
    }
    if (!request) return answer(false, 'IndexedDB gave no request');
    request.onsuccess = function () {
      try { request.result.close(); } catch (e) { /* closed already */ }
      answer(true);
    };
    request.onerror = function (e) {
      if (e && e.preventDefault) e.preventDefault();
      answer(false, request.error || 'IndexedDB refused to open');
    };
    request.onblocked = function () { answer(false, 'IndexedDB is blocked'); };
    // A database that neither opens nor fails is as good as none.
    setTimeout(function () { answer(false, 'IndexedDB did not answer'); }, 5000);
  }

  self.mountData = function (folder) {
    FS.mkdirTree(folder);
    self.mountPoint = folder;
    trackWrites();
    probeStorage(folder, function (ok) {
      if (!ok) {
        self.dataReady = true;  // the folder stays in memory
        return;
      }
      FS.mount(IDBFS, {}, folder);
      self.persistent = true;
      FS.syncfs(true, function (err) {
        if (err) storageUnusable('stored data could not be read back: ' + err);
        self.dataReady = true;
      });
    });
  };

  self.syncData = function () {
    if (!self.persistent) return;
    if (!self.dirty || self.syncing || !self.dataReady) return;
    self.dirty = false;
    self.syncing = true;
    FS.syncfs(false, function (err) {
      self.syncing = false;
      if (err) {
        self.dirty = true;  // tried again after the next change or frame
        self.syncError = String(err);
        console.warn('tessaroo: saving to the browser storage failed: ' + err);
        storageUnusable('saving failed: ' + err);
      } else {
        self.syncs++;
      }
    });
  };

  // A short note over the game (the page's own, in the game's colours), gone after ms.
  var noticeTimer = null;
  self.notify = function (text, ms) {
    var note = document.getElementById('notice');
    if (!note) return;
    note.textContent = text;
    note.classList.add('shown');
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () { note.classList.remove('shown'); }, ms || 4000);
  };

  // The game's state as the control protocol reports it, or null before the game runs.
  function gameState() {
    if (!self.started) return null;
    try { return JSON.parse(Module.ccall('tess_web_control', 'string', ['string'], ['{"cmd":"state"}'])); } catch (e) { return null; }
  }
  function pressKey(action, key) {
    Module.ccall('tess_web_control', 'string', ['string'], [JSON.stringify({ cmd: 'key', action: action, key: key })]);
  }
  // Home with nothing over it: there the browser's Back leaves the page, as anywhere else.
  function onPlainHome(s) { return s && s.scene === 'Home' && (!s.platform || s.platform.screen === 'none'); }
  // A match under way, or ended and not yet submitted: what leaving the page would lose. Once the
  // tournament's results are up the score is stored (and, on a server, kept in the outbox until sent).
  function matchAtStake(s) {
    return !!s && (s.scene === 'GamePlay' || (s.scene === 'GameOver' && !(s.platform && s.platform.screen === 'results')));
  }

  // The browser's Back is the phone's back key inside the game (the pause panel in a match, closing a
  // panel or the lobby): an entry of our own in the history catches it, and is put back each time.
  // On Home it leaves the page as usual.
  self.backPresses = 0;  // Back presses the game took, for the page's host
  function armBack() {
    if (!history.state || !history.state.tessarooGuard) history.pushState({ tessarooGuard: true }, '');
  }
  window.addEventListener('popstate', function () {
    var s = gameState();
    if (!s) return;
    if (onPlainHome(s)) {
      history.back();
      // Nothing before this page to go back to: the page stays, and Back is caught again.
      setTimeout(armBack, 500);
      return;
    }
    armBack();
    self.backPresses++;
    // The game reads a press and a release in different frames, as a key's.
    pressKey('down', 'escape');
    requestAnimationFrame(function () { requestAnimationFrame(function () { pressKey('up', 'escape'); }); });
  });
  self.armBack = armBack;
  // Armed from a touch, a click or a key: a browser may skip, on Back, a history entry that a page
  // added without the user's hand in it.
  ['touchend', 'pointerup', 'mouseup', 'keyup'].forEach(function (type) {
    document.addEventListener(type, function () { if (self.started) armBack(); }, true);
  });

  // Leaving (reload, closing the tab, typing an address) while a match is at stake asks first.
  window.addEventListener('beforeunload', function (e) {
    if (!matchAtStake(gameState())) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // A phone held sideways: the portrait game would shrink to a strip and the piece carried above the
  // finger has no room below the board, so the page asks for the phone upright and pauses the game
  // meanwhile (the pause panel waits when it is turned back).
  var sideways = window.matchMedia('(orientation: landscape) and (pointer: coarse)');
  self.sideways = false;
  function checkSideways() {
    var now = sideways.matches;
    if (now === self.sideways) return;
    self.sideways = now;
    var turn = document.getElementById('turn');
    if (turn) turn.classList.toggle('shown', now);
    if (self.started) Module.ccall('tess_web_set_paused', null, ['number'], [now ? 1 : 0]);
  }
  if (sideways.addEventListener) sideways.addEventListener('change', checkSideways);
  else if (sideways.addListener) sideways.addListener(checkSideways);
  self.whenStarted = function () {
    self.sideways = false;
    checkSideways();
  };

  // Input lag, for measurements: from a touch or click to the end of the game frame that took it in
  // and drew its answer (the browser shows that frame at its next refresh).
  self.inputAt = 0;
  self.lags = [];
  ['touchstart', 'pointerdown', 'mousedown'].forEach(function (type) {
    document.addEventListener(type, function (e) { if (!self.inputAt) self.inputAt = e.timeStamp || performance.now(); }, true);
  });
  self.frameDrawn = function () {
    if (!self.inputAt) return;
    if (self.lags.length >= 600) self.lags.shift();
    self.lags.push(performance.now() - self.inputAt);
    self.inputAt = 0;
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
