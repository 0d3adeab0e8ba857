// Page-script helpers that SDL2's browser audio calls by name, kept in the page.
mergeInto(LibraryManager.library, {
  tess_web_keep__deps: ['$autoResumeAudioContext', '$dynCall'],
  tess_web_keep: function () {},

  // The pixel ratio SDL draws the canvas at. Beyond 2 a phone's screen shows no more detail at arm's
  // length, and every extra pixel is drawing time: a 2.6 phone drawn at 2 fills 40% fewer pixels.
  // ?pixel-ratio=N in the address sets it (measurements).
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function () {
    var device = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    var asked = typeof location == 'object' ? parseFloat(new URLSearchParams(location.search).get('pixel-ratio')) : NaN;
    if (asked > 0 && asked <= 4) return asked;
    return Math.min(device, 2);
  },
});
