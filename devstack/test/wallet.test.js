'use strict';
// The reference wallet against a second @walletconnect/client acting as the dapp, through the bridge.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const walletService = require('../wallet'); // first: it wraps the client's socket class
const bridgeService = require('../bridge');
const { ensureCertificates } = require('../lib/ca');
const { loadChain } = require('../fixture');
const WalletConnect = require('@walletconnect/client').default;

const DAPP_META = { name: 'Veyra Arena', description: 'test dapp', url: 'https://veyra.test', icons: ['https://veyra.test/i.png'] };

let stateDir;
let bridge;
let wallet;
let settings;
const dapps = [];

async function post(url, body) {
  const res = await fetch(url, { method: 'POST', body: typeof body === 'string' ? body : JSON.stringify(body ?? {}) });
  return { status: res.status, body: await res.json() };
}

async function state() {
  return (await fetch(`${settings.admin.wallet}/state`)).json();
}

// Resolves with the first of the dapp's "connect" or "disconnect" events.
function outcome(dapp) {
  return new Promise((resolve) => {
    dapp.on('connect', (error, payload) => resolve({ event: 'connect', ...payload.params[0] }));
    dapp.on('disconnect', (error, payload) => resolve({ event: 'disconnect', ...payload.params[0] }));
  });
}

async function startSession(bridgeUrl, chainId = 137) {
  const dapp = new WalletConnect({ bridge: bridgeUrl, clientMeta: DAPP_META });
  dapps.push(dapp);
  const result = outcome(dapp);
  await dapp.createSession({ chainId });
  assert.match(dapp.uri, /^wc:[0-9a-f-]+@1\?bridge=.+&key=[0-9a-f]{64}$/);
  const opened = await post(settings.walletOpener.url, dapp.uri);
  assert.equal(opened.status, 200);
  return { dapp, result: await result };
}

test.before(async () => {
  stateDir = fs.mkdtempSync(path.join(os.tmpdir(), 'veyra-wallet-'));
  const tls = ensureCertificates(stateDir);
  settings = { admin: {} };
  const ctx = { stateDir, tls, settings, log: () => {} };
  bridge = await bridgeService.start(ctx);
  Object.assign(settings, bridge.settings);
  settings.admin.bridge = bridge.admin;
  wallet = await walletService.start(ctx);
  Object.assign(settings, wallet.settings);
  settings.admin.wallet = wallet.admin;
});

test.after(async () => {
  for (const d of dapps) walletService.closeConnector(d, { hard: true });
  await wallet.stop();
  await bridge.stop();
  fs.rmSync(stateDir, { recursive: true, force: true });
});

test.beforeEach(async () => { await post(`${settings.admin.wallet}/reset`); });

test('approves with the configured account and Polygon, then ends the session with killSession', { timeout: 20000 }, async () => {
  const player = loadChain().labels.player;
  const { dapp, result } = await startSession(settings.bridgeAddress);
  assert.equal(result.event, 'connect');
  assert.deepEqual(result.accounts, [player]);
  assert.equal(result.chainId, 137);
  assert.equal(result.peerMeta.name, 'Veyra Reference Wallet');
  assert.ok(dapp.connected);

  const s = await state();
  assert.equal(s.sessions.length, 1);
  assert.equal(s.sessions[0].status, 'connected');
  assert.equal(s.lastRequest.peerMeta.name, DAPP_META.name);
  assert.equal(s.lastRequest.chainId, 137);

  // The wallet signs nothing: other requests are refused, the session stays.
  await assert.rejects(dapp.signPersonalMessage(['0x68656c6c6f', player]), /not supported by the reference wallet/);
  assert.ok(dapp.connected);

  const ended = new Promise((resolve) => dapp.on('disconnect', (e, p) => resolve(p.params[0])));
  const killed = await post(`${settings.admin.wallet}/kill`, {});
  assert.deepEqual(killed.body.killed, [s.sessions[0].id]);
  assert.equal((await ended).message, 'Session disconnected');
  assert.equal(dapp.connected, false);
  const after = await state();
  assert.equal(after.sessions[0].status, 'ended');
  assert.equal(after.sessions[0].endedBy, 'wallet');
});

test('rejects when told to, and the dapp hears the reason', { timeout: 20000 }, async () => {
  await post(`${settings.admin.wallet}/mode`, { mode: 'reject', rejectMessage: 'Not today' });
  const { dapp, result } = await startSession(settings.bridgeAddress);
  assert.equal(result.event, 'disconnect');
  assert.equal(result.message, 'Not today');
  assert.equal(dapp.connected, false);
  assert.equal((await state()).sessions[0].status, 'rejected');
});

test('approves another chain and account on request, over the TLS bridge', { timeout: 20000 }, async () => {
  const other = '0x00000000000000000000000000000000000000aa';
  await post(`${settings.admin.wallet}/mode`, { chainId: 80001, account: other });
  const { result } = await startSession(settings.bridgeAddressTls);
  assert.equal(result.event, 'connect');
  assert.equal(result.chainId, 80001);
  assert.deepEqual(result.accounts, [other]);
});

test('a session the dapp ends is marked ended by the dapp', { timeout: 20000 }, async () => {
  const { dapp } = await startSession(settings.bridgeAddress);
  await dapp.killSession();
  let s;
  for (let i = 0; i < 300; i++) {
    s = await state();
    if (s.sessions[0].status === 'ended') break;
    await new Promise((r) => setTimeout(r, 10));
  }
  assert.equal(s.sessions[0].status, 'ended');
  assert.equal(s.sessions[0].endedBy, 'dapp');
});

test('the opener validates what it is handed', { timeout: 20000 }, async () => {
  const cases = [
    ['not a uri', 400],
    ['wc:abc@1?bridge=ws%3A%2F%2F127.0.0.1%3A1&key=zz', 400],
    [`wc:abc@1?bridge=${encodeURIComponent('ws://example.com')}&key=${'a'.repeat(64)}`, 403],
    [`wc:abc@2?bridge=${encodeURIComponent('ws://127.0.0.1:1')}&key=${'a'.repeat(64)}`, 400],
    ['wc:abc', 200], // the "request sent" link: only brings the wallet forward
    [{ uri: 42 }, 400],
  ];
  for (const [body, status] of cases) {
    const r = await post(settings.walletOpener.url, body);
    assert.equal(r.status, status, JSON.stringify(body));
  }
  assert.equal((await state()).sessions.length, 0);
});

test('a deep link carrying the URI works like the URI itself', { timeout: 20000 }, async () => {
  const dapp = new WalletConnect({ bridge: settings.bridgeAddress, clientMeta: DAPP_META });
  dapps.push(dapp);
  const result = outcome(dapp);
  await dapp.createSession({ chainId: 137 });
  const r = await post(settings.walletOpener.url, { uri: `metamask://wc?uri=${encodeURIComponent(dapp.uri)}` });
  assert.equal(r.status, 200);
  assert.equal((await result).event, 'connect');
});

test('the wallet registry lists MetaMask and Trust Wallet with links and icons', async () => {
  assert.match(settings.walletRegistry, /^http:\/\/127\.0\.0\.1:\d+\/registry\.json$/);
  const res = await fetch(settings.walletRegistry);
  assert.equal(res.status, 200);
  const registry = await res.json();
  assert.deepEqual(Object.keys(registry), ['metamask', 'trust']);
  assert.equal(registry.metamask.name, 'MetaMask');
  assert.equal(registry.trust.metadata.shortName, 'Trust');
  for (const entry of Object.values(registry)) {
    assert.match(entry.mobile.universal, /^https:\/\//);
    const icon = await fetch(entry.image_url.md);
    assert.equal(icon.status, 200);
    assert.equal(icon.headers.get('content-type'), 'image/png');
  }
  assert.equal((await fetch(settings.walletRegistry, { method: 'POST' })).status, 405);
});
