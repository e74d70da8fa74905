// The page side of the browser's host (WebHost.cpp): the photo file inputs, the canvas's drop target, downloads and
// the share sheet, new tabs, notifications and the reminders' timers. Linked with --js-library.
mergeInto(LibraryManager.library, {
  $webHostPage : {
    photoInput : null,
    cameraInput : null,
    canvas : null,
    onDragOver : null,
    onDrop : null,
    timers : [],
    maxBytes : 0,
    onPageDrop : null,
    // setTimeout's longest wait is about 24.8 days; longer ones are waited for in steps.
    longestWait : 2000000,

    isImage : function(file) {
      return !!file && (/^image\//.test(file.type || '') || /\.(png|jpe?g|webp|gif|bmp)$/i.test(file.name || ''));
    },

    // Hands the file's bytes and name to the host, which writes them and answers the game.
    deliver : function(file) {
      if (file.size > webHostPage.maxBytes) {
        console.log('web host: a photo of ' + file.size + ' bytes is too large');
        return;
      }
      file.arrayBuffer().then(
          function(buffer) {
            var bytes = new Uint8Array(buffer);
            if (bytes.length == 0) {
              return;
            }
            var data = _malloc(bytes.length);
            if (!data) {
              console.log('web host: no memory for a photo of ' + bytes.length + ' bytes');
              return;
            }
            HEAPU8.set(bytes, data);
            var name = allocateUTF8(file.name || '');
            try {
              Module['_webhost_photo_bytes'](name, data, bytes.length);
            } finally {
              _free(name);
              _free(data);
            }
          },
          function(err) { console.log('web host: the file cannot be read: ' + err); });
    },

    makeInput : function(id, camera) {
      var input = document.createElement('input');
      input.type = 'file';
      input.accept = 'image/*';
      input.id = id;
      if (camera) {
        input.setAttribute('capture', 'environment');
      }
      input.style.display = 'none';
      input.addEventListener('change', function() {
        var file = input.files && input.files[0];
        if (file) {
          webHostPage.deliver(file);
        }
        input.value = '';
      });
      // A cancelled picker answers nothing, as the desktop's does.
      input.addEventListener('cancel', function() { input.value = ''; });
      document.body.appendChild(input);
      return input;
    },

    arm : function(seconds) {
      var wait = Math.min(Math.max(seconds, 0), webHostPage.longestWait);
      var rest = seconds - wait;
      // Half a second more: due times are whole seconds and the timer must not fire just before one.
      var id = setTimeout(function() {
        webHostPage.timers = webHostPage.timers.filter(function(t) { return t !== id; });
        if (rest > 0) {
          webHostPage.arm(rest);
        } else {
          Module['_webhost_timer_fired']();
        }
      }, wait * 1000 + 500);
      webHostPage.timers.push(id);
    },
  },

  webhost_page_install__deps : [ '$webHostPage', 'malloc', 'free' ],
  webhost_page_install : function(maxBytes) {
    var page = webHostPage;
    if (page.photoInput) {
      return;
    }
    page.maxBytes = maxBytes;
    page.photoInput = page.makeInput('pixelart-photo-input', false);
    page.cameraInput = page.makeInput('pixelart-camera-input', true);
    page.canvas = Module['canvas'] || document.querySelector('canvas');
    page.onDragOver = function(event) {
      if (event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types || [], 'Files') >= 0) {
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
      }
    };
    page.onDrop = function(event) {
      var files = event.dataTransfer ? event.dataTransfer.files : null;
      if (!files || files.length == 0) {
        return;
      }
      // The browser would open the file in place of the game.
      event.preventDefault();
      for (var i = 0; i < files.length; i++) {
        if (page.isImage(files[i])) {
          page.deliver(files[i]);
          return;
        }
      }
      console.log('web host: a dropped file that is no image was ignored');
    };
    if (page.canvas) {
      page.canvas.addEventListener('dragover', page.onDragOver);
      page.canvas.addEventListener('drop', page.onDrop);
    }
    // A file that misses the canvas must not make the browser leave the game to show it.
    page.onPageDrop = function(event) {
      if (event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types || [], 'Files') >= 0) {
        event.preventDefault();
      }
    };
    window.addEventListener('dragover', page.onPageDrop);
    window.addEventListener('drop', page.onPageDrop);
  },

  webhost_page_uninstall__deps : [ '$webHostPage' ],
  webhost_page_uninstall : function() {
    var page = webHostPage;
    if (page.canvas) {
      page.canvas.removeEventListener('dragover', page.onDragOver);
      page.canvas.removeEventListener('drop', page.onDrop);
    }
    window.removeEventListener('dragover', page.onPageDrop);
    window.removeEventListener('drop', page.onPageDrop);
    [page.photoInput, page.cameraInput].forEach(function(input) {
      if (input && input.parentNode) {
        input.parentNode.removeChild(input);
      }
    });
    page.photoInput = page.cameraInput = page.canvas = null;
  },

  webhost_open_picker__deps : [ '$webHostPage' ],
  webhost_open_picker : function(camera) {
    var input = camera ? webHostPage.cameraInput : webHostPage.photoInput;
    if (input) {
      input.value = '';
      input.click();
    }
  },

  // Downloads the file's bytes under its name; with offerShare the browser's share sheet gets the file and the
  // message too, where it can share files.
  webhost_save_file : function(namePtr, bytes, size, messagePtr, offerShare) {
    var name = UTF8ToString(namePtr) || 'picture.png';
    var message = UTF8ToString(messagePtr);
    var data = HEAPU8.slice(bytes, bytes + size);
    var type = /\.png$/i.test(name) ? 'image/png' : /\.jpe?g$/i.test(name) ? 'image/jpeg' : 'application/octet-stream';
    var url = URL.createObjectURL(new Blob([ data ], {type : type}));
    var link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    document.body.removeChild(link);
    setTimeout(function() { URL.revokeObjectURL(url); }, 60000);

    var shared = false;
    if (offerShare && typeof navigator.canShare === 'function' && typeof File === 'function') {
      var shareData = {files : [ new File([ data ], name, {type : type}) ]};
      if (message) {
        shareData.text = message;
      }
      if (navigator.canShare(shareData)) {
        shared = true;
        navigator.share(shareData).catch(function(err) {
          if (err.name !== 'AbortError') {
            console.log('web host: sharing failed: ' + err);
          }
        });
      }
    }
    if (!shared && message && navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(message).catch(function() {});
    }
  },

  webhost_open_window : function(url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },

  webhost_online : function() {
    return navigator.onLine ? 1 : 0;
  },

  webhost_notify : function(title, body) {
    if (typeof Notification === 'undefined' || Notification.permission !== 'granted') {
      return 0;
    }
    try {
      new Notification(UTF8ToString(title), {body : UTF8ToString(body)});
      return 1;
    } catch (err) {
      // Some browsers show notifications only through a service worker.
      console.log('web host: the notification cannot be shown: ' + err);
      return 0;
    }
  },

  webhost_ask_notification_permission : function() {
    if (typeof Notification !== 'undefined' && Notification.permission === 'default') {
      var asked = Notification.requestPermission();
      if (asked && asked.catch) {
        asked.catch(function() {});
      }
    }
  },

  webhost_set_timer__deps : [ '$webHostPage' ],
  webhost_set_timer : function(seconds) {
    webHostPage.arm(seconds);
  },

  webhost_clear_timers__deps : [ '$webHostPage' ],
  webhost_clear_timers : function() {
    webHostPage.timers.forEach(function(id) { clearTimeout(id); });
    webHostPage.timers = [];
  },
});
