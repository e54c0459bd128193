// The browser's half of the platform in a web page, placed at the top of brindle.js. The C++ half (the
// platform modules' web_*.cpp files and this folder's) calls these through EM_JS stubs.
//
//  - data: the show's files are listed in BASE/manifest.json ({"files": [{"path", "size"}]}); each is
//    fetched over HTTP and written to the in-memory file system, where the show reads it as it would
//    on disk. A file that cannot be fetched is left out, and the show lists it as missing.
//  - pictures: JPEG and PNG files are decoded by the browser while they arrive (createImageBitmap, read
//    back through WebGL so the colours stay unpremultiplied and exact). The C++ decoder later finds the
//    pixels of the bytes it is given.
//  - sound: MP3 files are decoded by the browser (Web Audio decodeAudioData) while they arrive, unless
//    the show runs silent; a soundtrack plays them through an AudioBufferSourceNode once the page's
//    start gesture came.
//  - glyphs: characters drawn by the browser's canvas text.
var BrindleWeb = (function () {
  'use strict';

  // ---------------------------------------------------------------------------------------------
  // Content lookup: decoded pictures and sounds are found again by the bytes they came from.

  function hashBytes(bytes) {  // 32-bit FNV-1a
    var h = 0x811c9dc5;
    for (var i = 0; i < bytes.length; ++i) {
      h ^= bytes[i];
      h = Math.imul(h, 0x01000193);
    }
    return (h >>> 0) + ':' + bytes.length;
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  function ContentTable() {
    this.entries = new Map();  // hash -> [{bytes, value}]
  }
  ContentTable.prototype.add = function (bytes, value) {
    var key = hashBytes(bytes);
    var list = this.entries.get(key) || [];
    list.push({bytes: bytes, value: value});
    this.entries.set(key, list);
  };
  ContentTable.prototype.find = function (bytes) {
    var list = this.entries.get(hashBytes(bytes)) || [];
    for (var i = 0; i < list.length; ++i) if (sameBytes(list[i].bytes, bytes)) return list[i].value;
    return null;
  };

  var pictures = new ContentTable();  // bytes -> {width, height, rgba}
  var sounds = new ContentTable();    // bytes -> AudioBuffer

  function isJpeg(b) { return b.length > 2 && b[0] === 0xFF && b[1] === 0xD8; }
  function isPng(b) { return b.length > 4 && b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4E && b[3] === 0x47; }
  function isMp3(b) {
    return b.length > 3 && ((b[0] === 0x49 && b[1] === 0x44 && b[2] === 0x33) ||  // "ID3"
                            (b[0] === 0xFF && (b[1] & 0xE0) === 0xE0));         // frame sync
  }

  // ---------------------------------------------------------------------------------------------
  // Pictures.

  var readBack = null;  // a small WebGL 2 context of its own, for reading decoded pictures

  function readBackContext() {
    if (readBack) return readBack;
    var canvas = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
    var gl = canvas.getContext('webgl2', {premultipliedAlpha: false, antialias: false, depth: false});
    if (!gl) return null;
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
    readBack = gl;
    return gl;
  }

  // The RGBA bytes of a decoded picture, top row first, exactly as the file stores them.
  function pixelsOf(bitmap) {
    var gl = readBackContext();
    if (!gl) return null;
    var texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
    var fbo = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, fbo);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    var rgba = new Uint8Array(bitmap.width * bitmap.height * 4);
    // Texel row 0 holds the picture's top row, and reading starts at row 0.
    gl.readPixels(0, 0, bitmap.width, bitmap.height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.deleteFramebuffer(fbo);
    gl.deleteTexture(texture);
    return rgba;
  }

  function decodePicture(bytes) {
    // As the file stores it: no premultiplied alpha, no colour management, no turning by EXIF (a
    // browser that does not know the last option decodes without it).
    var exact = {premultiplyAlpha: 'none', colorSpaceConversion: 'none'};
    var blob = new Blob([bytes]);
    return createImageBitmap(blob, Object.assign({imageOrientation: 'none'}, exact)).catch(function () {
      return createImageBitmap(blob, exact);
    }).then(function (bitmap) {
      var rgba = pixelsOf(bitmap);
      if (rgba) pictures.add(bytes, {width: bitmap.width, height: bitmap.height, rgba: rgba});
      bitmap.close();
    }, function () { /* not a picture the browser reads: the C++ decoder will say so */ });
  }

  var handedOut = [];  // pictures found by findPicture, until their pixels are copied

  // ---------------------------------------------------------------------------------------------
  // Sound and the show clock.

  var audioContext = null;

  function audio() {
    if (!audioContext) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (Context) audioContext = new Context();  // suspended until the start gesture resumes it
    }
    return audioContext;
  }

  function decodeSound(bytes) {
    var context = audio();
    if (!context) return Promise.resolve();
    // decodeAudioData takes the buffer over, so it gets a copy.
    return context.decodeAudioData(bytes.slice().buffer).then(function (buffer) {
      sounds.add(bytes, buffer);
    }, function () { /* undecodable: the soundtrack will not play */ });
  }

  // A soundtrack waiting for the start gesture, then playing.
  function Soundtrack(buffer, startMs, extraLatencyMs) {
    this.buffer = buffer;
    this.startMs = startMs;
    this.extraLatencyMs = extraLatencyMs;
    this.source = null;
    this.startedAt = 0;    // context time at which playback began
    this.anchorTime = -1;  // the context time last seen, and when it was seen
    this.anchorNow = 0;
    this.lastMs = startMs;
  }

  // The longest stretch the clock runs on past the context's last time step, in seconds: a stalled
  // output stops the clock instead of letting it run ahead of the sound.
  var kMaxExtrapolation = 0.1;

  Soundtrack.prototype.start = function () {
    var context = audio();
    if (this.started || !context) return;
    context.resume();
    this.started = true;
    this.playFrom(this.startMs);
  };

  // Plays from `ms` of the music (nothing while paused or before the start gesture); the position reads
  // `ms` until the sound moves on.
  Soundtrack.prototype.playFrom = function (ms) {
    var context = audio();
    if (this.source) {
      try { this.source.stop(); } catch (e) { /* already ended */ }
      this.source.disconnect();
      this.source = null;
    }
    this.startMs = ms;
    this.lastMs = ms;
    this.anchorTime = -1;
    if (!this.started || this.paused || !context || !this.buffer) return;
    if (!this.gain) {
      this.gain = context.createGain();
      this.gain.connect(context.destination);
    }
    this.gain.gain.value = this.muted ? 0 : 1;
    this.source = context.createBufferSource();
    this.source.buffer = this.buffer;
    this.source.connect(this.gain);
    this.startedAt = context.currentTime;
    this.source.start(this.startedAt, ms / 1000);
  };

  // A player's controls: the position stands while paused and reads the target after a seek.
  Soundtrack.prototype.pause = function (paused) {
    if (paused === !!this.paused) return;
    var at = this.positionMs();
    this.paused = paused;
    this.playFrom(at);
  };
  Soundtrack.prototype.seek = function (ms) { this.playFrom(ms); };
  Soundtrack.prototype.mute = function (muted) {
    this.muted = muted;
    if (this.gain) this.gain.gain.value = muted ? 0 : 1;
  };

  // The position heard now, in ms of the music: the context's play time minus its output latency,
  // carried on between the context's time steps by the page's clock; never going back.
  Soundtrack.prototype.positionMs = function () {
    var context = audioContext;
    if (!this.source || !context) return this.lastMs;
    var time = context.currentTime, now = performance.now();
    if (time !== this.anchorTime) {
      this.anchorTime = time;
      this.anchorNow = now;
    }
    var playing = this.anchorTime + Math.min((now - this.anchorNow) / 1000, kMaxExtrapolation) - this.startedAt;
    var heard = playing - (context.outputLatency || 0) - this.extraLatencyMs / 1000;
    var ms = this.startMs + Math.max(heard, 0) * 1000;
    if (ms > this.lastMs) this.lastMs = ms;
    return this.lastMs;
  };

  Soundtrack.prototype.stop = function () {
    if (!this.source) return;
    try { this.source.stop(); } catch (e) { /* already ended */ }
    this.source.disconnect();
    this.source = null;
    this.buffer = null;
  };

  var soundtracks = [];  // by handle; null once closed

  // ---------------------------------------------------------------------------------------------
  // Data download.

  var download = {bytesDone: 0, bytesTotal: 0, finished: false, error: '', missing: []};
  var kParallelFetches = 4;

  function dirName(path) {
    var slash = path.lastIndexOf('/');
    return slash < 0 ? '' : path.substring(0, slash);
  }

  // The file's bytes, null when it cannot be fetched. Progress counts the bytes as they arrive, up to
  // the size the manifest gives, and the rest of that size once the file is done (or failed).
  function fetchBytes(url, expected) {
    var counted = 0;
    function count(n) {
      var add = Math.min(n, expected - counted);
      counted += add;
      download.bytesDone += add;
    }
    function settle(bytes) {
      count(expected - counted);
      return bytes;
    }
    return fetch(url).then(function (response) {
      if (!response.ok) return null;
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (b) { return new Uint8Array(b); });
      }
      var reader = response.body.getReader(), chunks = [], length = 0;
      function pump() {
        return reader.read().then(function (step) {
          if (step.done) {
            var bytes = new Uint8Array(length), at = 0;
            chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
            return bytes;
          }
          chunks.push(step.value);
          length += step.value.length;
          count(step.value.length);
          return pump();
        });
      }
      return pump();
    }).catch(function () { return null; }).then(settle);
  }

  function storeFile(dir, entry, bytes, decodeSounds) {
    if (bytes === null) {
      download.missing.push(entry.path);
      console.warn('brindle: could not fetch ' + entry.path);
      return Promise.resolve();
    }
    var path = dir + '/' + entry.path;
    FS.mkdirTree(dirName(path));
    FS.writeFile(path, bytes);
    if (isJpeg(bytes) || isPng(bytes)) return decodePicture(bytes);
    if (isMp3(bytes) && decodeSounds) return decodeSound(bytes);
    return Promise.resolve();
  }

  function startDownload(baseUrl, dir, decodeSounds) {
    fetch(baseUrl + '/manifest.json').then(function (response) {
      if (!response.ok) throw new Error(baseUrl + '/manifest.json: HTTP ' + response.status);
      return response.json();
    }).then(function (manifest) {
      var files = manifest.files || [];
      files.forEach(function (f) { download.bytesTotal += f.size; });
      var next = 0;
      function worker() {
        if (next >= files.length) return Promise.resolve();
        var entry = files[next++];
        var url = baseUrl + '/' + entry.path.split('/').map(encodeURIComponent).join('/');
        return fetchBytes(url, entry.size).then(function (bytes) {
          return storeFile(dir, entry, bytes, decodeSounds);
        }).then(worker);
      }
      var workers = [];
      for (var i = 0; i < kParallelFetches; ++i) workers.push(worker());
      return Promise.all(workers);
    }).then(function () {
      download.finished = true;
    }, function (error) {
      download.error = String(error && error.message || error);
      download.finished = true;
      console.error('brindle: ' + download.error);
    });
  }

  // ---------------------------------------------------------------------------------------------
  // Glyphs.

  var glyphs = null;  // {context, ascent, descent}

  function openFont(pixelHeight, bold, italic) {
    var canvas = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
    var context = canvas.getContext('2d', {willReadFrequently: true});
    if (!context) return false;
    // Arial, or a face with its metrics where Arial is not installed.
    var font = (italic ? 'italic ' : '') + (bold ? 'bold ' : '') + pixelHeight +
               'px Arial, "Liberation Sans", Arimo, Helvetica, sans-serif';
    context.font = font;
    context.textBaseline = 'alphabetic';
    var m = context.measureText('Hg');
    var ascent = Math.round(m.fontBoundingBoxAscent), descent = Math.round(m.fontBoundingBoxDescent);
    if (!(ascent + descent > 0)) return false;
    glyphs = {canvas: canvas, context: context, font: font, ascent: ascent, descent: descent};
    return true;
  }

  function advance(codePoint) {
    return Math.max(Math.round(glyphs.context.measureText(String.fromCodePoint(codePoint)).width), 0);
  }

  // The coverage (0..255) of one character drawn on a transparent canvas with its cell's top-left
  // corner at (margin, margin): width x height bytes, top row first.
  function drawGlyph(codePoint, width, height, margin) {
    var canvas = glyphs.canvas;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    var context = glyphs.context;
    context.font = glyphs.font;  // resizing the canvas resets its state
    context.textBaseline = 'alphabetic';
    context.clearRect(0, 0, width, height);
    context.fillStyle = '#fff';
    context.fillText(String.fromCodePoint(codePoint), margin, margin + glyphs.ascent);
    var rgba = context.getImageData(0, 0, width, height).data;
    var coverage = new Uint8Array(width * height);
    for (var i = 0; i < coverage.length; ++i) coverage[i] = rgba[i * 4 + 3];
    return coverage;
  }

  // The downloaded files and the decoded pictures, once the show has loaded what it needs: the show
  // reads nothing after its start-up. Decoded sound stays with the soundtracks that play it.
  function dropData(dir) {
    function remove(path) {
      var node = FS.lookupPath(path).node;
      if (!FS.isDir(node.mode)) {
        FS.unlink(path);
        return;
      }
      FS.readdir(path).forEach(function (name) {
        if (name !== '.' && name !== '..') remove(path + '/' + name);
      });
      FS.rmdir(path);
    }
    try { remove(dir); } catch (e) { /* nothing there */ }
    pictures = new ContentTable();
    sounds = new ContentTable();
    handedOut = [];
  }

  return {
    // data
    startDownload: startDownload,
    download: download,
    dropData: dropData,
    // pictures
    findPicture: function (bytes) {
      var p = pictures.find(bytes);
      if (!p) return -1;
      handedOut.push(p);
      return handedOut.length - 1;
    },
    picture: function (id) { return handedOut[id]; },
    releasePicture: function (id) { handedOut[id] = null; },
    // sound
    openSoundtrack: function (bytes, startMs, extraLatencyMs) {
      var buffer = sounds.find(bytes);
      if (!buffer) return -1;
      soundtracks.push(new Soundtrack(buffer, startMs, extraLatencyMs));
      return soundtracks.length - 1;
    },
    startSoundtracks: function () {
      soundtracks.forEach(function (s) { if (s) s.start(); });
    },
    soundtrackPosition: function (handle) { return soundtracks[handle].positionMs(); },
    pauseSoundtrack: function (handle, paused) { soundtracks[handle].pause(paused); },
    seekSoundtrack: function (handle, ms) { soundtracks[handle].seek(ms); },
    muteSoundtrack: function (handle, muted) { soundtracks[handle].mute(muted); },
    closeSoundtrack: function (handle) {
      soundtracks[handle].stop();
      soundtracks[handle] = null;
    },
    // glyphs
    openFont: openFont,
    fontAscent: function () { return glyphs.ascent; },
    fontDescent: function () { return glyphs.descent; },
    advance: advance,
    drawGlyph: drawGlyph,
    closeFont: function () { glyphs = null; },
  };
})();
