// The page's side of the maker's recording (Module.maker, set by make.js before each run):
// each frame waits until the page's encoder takes it, so the card never runs ahead of it; a
// frame it cannot take ends the run.

mergeInto(LibraryManager.library, {
  xmas_maker_frame: function(pixels, width, height, frame) {
    return Asyncify.handleSleep(function(wakeUp) {
      var bytes = HEAPU8.subarray(pixels, pixels + width * height * 4);
      Module.maker.frame(bytes, width, height, frame).then(function() { wakeUp(0); },
          function(e) {
            Module.maker.failed(e);
            wakeUp(1);
          });
    });
  },

  xmas_maker_sound: function(samples, count) {
    Module.maker.sound(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
  },
});
