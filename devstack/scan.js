'use strict';
// The player's phone, for a game on this desktop: hands the game's connection code to the stack's wallet.
//   node stack.js scan  [--state-dir DIR] [--display :N] [--image FILE] [--wait SECONDS]
//   node stack.js paste [--state-dir DIR] [--display :N]
// The stack's settings: $VEYRA_SETTINGS, else <state dir>/settings.json (--state-dir wins over both).
// scan reads the QR code off the game's window on the X display (xwd + zbarimg), or off a saved picture;
// paste takes the link the game's "Copy link" put on the clipboard (xclip, else xsel). Either way the URI
// goes to the wallet's opener, as a phone's camera or a paste into the wallet app would. The URI carries the
// session key: it is never printed.
const fs = require('fs');
const path = require('path');
const { execFile } = require('child_process');

const WINDOW_TITLE = 'Veyra Arena';
const MAX_URI_BYTES = 4096;
const TOOL_TIMEOUT_MS = 10000;

function parseArgs(argv) {
  const out = {
    cmd: argv[0],
    settingsFile: process.env.VEYRA_SETTINGS || path.join(__dirname, '.state', 'settings.json'),
    display: process.env.DISPLAY || '',
    image: '',
    waitSeconds: 10,
  };
  for (let i = 1; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--state-dir') out.settingsFile = path.join(path.resolve(value()), 'settings.json');
    else if (a === '--display') out.display = value();
    else if (a === '--image' && out.cmd === 'scan') out.image = path.resolve(value());
    else if (a === '--wait' && out.cmd === 'scan') {
      out.waitSeconds = Number(value());
      if (!Number.isFinite(out.waitSeconds) || out.waitSeconds < 0 || out.waitSeconds > 600) {
        throw new Error('--wait needs seconds from 0 to 600');
      }
    } else throw new Error(`unknown argument: ${a}`);
  }
  return out;
}

// The first WalletConnect URI among the lines a reader gave, or '' (a code of anything else is no session).
function pickUri(text) {
  for (const raw of String(text).split(/\r?\n/)) {
    const line = raw.trim();
    if (/^wc:[^\s]+$/.test(line) && Buffer.byteLength(line) <= MAX_URI_BYTES) return line;
  }
  return '';
}

// Runs a tool without a shell; resolves with its stdout as bytes, or rejects with a plain reason.
function run(file, args, { env, input } = {}) {
  return new Promise((resolve, reject) => {
    const child = execFile(file, args, { env, encoding: 'buffer', timeout: TOOL_TIMEOUT_MS,
      maxBuffer: 64 * 1024 * 1024 }, (err, stdout) => {
      if (err && err.code === 'ENOENT') reject(new Error(`${file} is not installed (scripts/deps.sh installs it)`));
      else if (err && stdout.length === 0) reject(new Error(`${file} failed`));
      else resolve(stdout);
    });
    if (input !== undefined) child.stdin.end(input);
  });
}

function displayEnv(display) {
  if (!display) throw new Error('no X display: set DISPLAY or pass --display :N');
  return { ...process.env, DISPLAY: display };
}

// The game's window on the display, or '' when none has its title.
async function findWindow(env) {
  try {
    const out = await run('xwininfo', ['-name', WINDOW_TITLE], { env });
    const m = /Window id: (0x[0-9a-fA-F]+)/.exec(out.toString('utf8'));
    return m ? m[1] : '';
  } catch {
    return '';
  }
}

async function readCode(picture, format) {
  // zbarimg exits 4 when it finds no code; that is an empty answer, not a failure.
  const out = await run('zbarimg', ['--raw', '-q', `${format}:-`], { input: picture }).catch(() => Buffer.alloc(0));
  return pickUri(out.toString('utf8'));
}

// What the screen shows of the game's window (or the whole screen, where a compositor keeps the window's
// own contents from xwd), read for a code.
async function scanDisplay(env) {
  const id = await findWindow(env);
  if (id) {
    const uri = await readCode(await run('xwd', ['-silent', '-id', id], { env }), 'xwd');
    if (uri) return uri;
  }
  return readCode(await run('xwd', ['-silent', '-root'], { env }), 'xwd');
}

async function scanImage(file) {
  let bytes;
  try { bytes = fs.readFileSync(file); } catch (e) { throw new Error(`cannot read ${file} (${e.code || e.message})`); }
  const ext = path.extname(file).slice(1).toLowerCase() || 'png';
  return readCode(bytes, ext);
}

async function readClipboard(env) {
  const tries = [['xclip', ['-o', '-selection', 'clipboard']], ['xsel', ['--clipboard', '--output']]];
  let lastError = null;
  for (const [file, args] of tries) {
    try {
      return pickUri((await run(file, args, { env })).toString('utf8'));
    } catch (e) {
      lastError = e;
    }
  }
  throw lastError;
}

function walletOpener(file) {
  let settings;
  try { settings = JSON.parse(fs.readFileSync(file, 'utf8')); } catch {
    throw new Error(`no dev stack settings at ${file} (node stack.js start)`);
  }
  const url = settings.walletOpener && settings.walletOpener.url;
  if (!url) throw new Error(`${file} names no walletOpener`);
  return url;
}

// Hands the URI to the wallet; its answer, which names no key.
async function handToWallet(url, uri) {
  const r = await fetch(url, { method: 'POST', headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ uri }) });
  const answer = await r.json().catch(() => ({}));
  if (!r.ok) throw new Error(`the wallet refused the link (HTTP ${r.status}: ${answer.error || 'no reason'})`);
  return answer;
}

async function main(argv) {
  let opts;
  try { opts = parseArgs(argv); } catch (e) {
    console.error(`${e.message}\nusage: stack.js scan [--state-dir DIR] [--display :N] [--image FILE] [--wait S]\n` +
      '       stack.js paste [--state-dir DIR] [--display :N]');
    return 2;
  }
  try {
    const opener = walletOpener(opts.settingsFile);
    let uri = '';
    if (opts.cmd === 'paste') {
      uri = await readClipboard(displayEnv(opts.display));
      if (!uri) throw new Error('the clipboard holds no wc: link (press "Copy link" in the game first)');
    } else {
      const env = opts.image ? null : displayEnv(opts.display);
      // The code may not be drawn yet: the player may have only just pressed connect.
      const deadline = Date.now() + opts.waitSeconds * 1000;
      for (;;) {
        uri = opts.image ? await scanImage(opts.image) : await scanDisplay(env);
        if (uri || Date.now() >= deadline) break;
        await new Promise((r) => setTimeout(r, 500));
      }
      if (!uri) throw new Error(opts.image ? `no connection code in ${opts.image}`
        : 'no connection code on the screen (press connect in the game first)');
    }
    const answer = await handToWallet(opener, uri);
    const what = answer.session !== undefined ? `session ${answer.session}, ${answer.status}`
      : answer.pairing ? `pairing ${answer.pairing}` : 'ok';
    console.log(`${opts.cmd}: the wallet took the link (${what})`);
    return 0;
  } catch (e) {
    console.error(`${opts.cmd}: ${e.message}`);
    return 1;
  }
}

module.exports = { main, pickUri, parseArgs };
