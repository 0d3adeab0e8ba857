// Page-script helpers that SDL2's browser audio calls by name, kept in the page.
mergeInto(LibraryManager.library, {
  tess_web_keep__deps: ['$autoResumeAudioContext', '$dynCall'],
  tess_web_keep: function () {},
});
