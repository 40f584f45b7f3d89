// Where the Chromium that the web tests drive is: MAILCODE_CHROMIUM if set, else the first chromium (or
// chromium-browser) on the PATH; null if there is none.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

function findChromium() {
  if (process.env.MAILCODE_CHROMIUM) return process.env.MAILCODE_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch { /* not here */ }
    }
  }
  return null;
}

module.exports = {findChromium};
