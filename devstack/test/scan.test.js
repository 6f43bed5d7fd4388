'use strict';
// The player's phone for a desktop game: what the readers give is sorted to one wc: link, the link reaches
// the wallet's opener as it was read, and nothing printed carries its key.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { execFile } = require('child_process');
const { pickUri } = require('../scan');

const STACK = path.join(__dirname, '..', 'stack.js');
const URI = 'wc:3f1c9a52-5b7e-4c1d-9e0a-6d2b8f4e7a13@1?bridge=ws%3A%2F%2F127.0.0.1%3A4000&key=' + 'ab'.repeat(32);

test('pickUri takes the first wc: link of the reader\'s lines and nothing else', () => {
  const cases = [
    ['one link', `${URI}\n`, URI],
    ['after other codes', `https://example.org\nQR text\n${URI}\r\nwc:second\n`, URI],
    ['blank around it', `\n  ${URI}  \n`, URI],
    ['none', 'https://example.org\n', ''],
    ['a link with a space inside is no link', 'wc:abc def\n', ''],
    ['too long', `wc:${'a'.repeat(5000)}\n`, ''],
    ['empty', '', ''],
  ];
  for (const [what, text, want] of cases) assert.equal(pickUri(text), want, what);
});

function runStack(args, env) {
  return new Promise((resolve) => {
    execFile(process.execPath, [STACK, ...args], { env, timeout: 20000 }, (err, stdout, stderr) => {
      resolve({ code: err ? err.code : 0, stdout, stderr });
    });
  });
}

test('paste hands the clipboard\'s link to the wallet\'s opener and prints no key', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veyra-scan-'));
  const bodies = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (c) => { body += c; });
    req.on('end', () => {
      bodies.push(JSON.parse(body));
      res.setHeader('content-type', 'application/json');
      res.end(JSON.stringify({ ok: true, session: 1, status: 'pending' }));
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  t.after(() => { server.close(); fs.rmSync(dir, { recursive: true, force: true }); });
  fs.writeFileSync(path.join(dir, 'settings.json'),
    JSON.stringify({ walletOpener: { kind: 'http', url: `http://127.0.0.1:${server.address().port}/open` } }));
  // A clipboard tool that gives what the game's Copy link left, or nothing.
  const bin = path.join(dir, 'bin');
  fs.mkdirSync(bin);
  const clip = path.join(dir, 'clip.txt');
  fs.writeFileSync(path.join(bin, 'xclip'), `#!/bin/sh\ncat "${clip}"\n`, { mode: 0o755 });
  const env = { ...process.env, PATH: `${bin}:${process.env.PATH}`, DISPLAY: ':99' };

  fs.writeFileSync(clip, `${URI}\n`);
  const ok = await runStack(['paste', '--state-dir', dir], env);
  assert.equal(ok.code, 0, ok.stderr);
  assert.deepEqual(bodies, [{ uri: URI }]);
  assert.match(ok.stdout, /the wallet took the link \(session 1, pending\)/);

  const cases = [
    ['no link on the clipboard', ['paste', '--state-dir', dir], 'https://example.org', env, /holds no wc: link/],
    ['no display', ['paste', '--state-dir', dir], URI, { ...env, DISPLAY: '' }, /no X display/],
    ['no stack', ['paste', '--state-dir', path.join(dir, 'none')], URI, env, /no dev stack settings/],
    ['no picture', ['scan', '--state-dir', dir, '--image', path.join(dir, 'none.png')], URI, env, /cannot read/],
    ['bad wait', ['scan', '--wait', 'soon'], URI, env, /--wait needs seconds/],
  ];
  for (const [what, args, clipboard, caseEnv, why] of cases) {
    fs.writeFileSync(clip, clipboard);
    const r = await runStack(args, caseEnv);
    assert.notEqual(r.code, 0, what);
    assert.match(r.stderr, why, what);
  }
  assert.equal(bodies.length, 1, 'a failed command hands nothing on');
  for (const line of [ok.stdout, ok.stderr]) assert.ok(!line.includes('key='), line);
});
