'use strict';
// The v2 reference wallet through the relay, against a sign-client dapp in this process: approval,
// signing, wallet-side faults, a relay outage, rejection, a malformed proposal, and no call off loopback.
process.env.DISABLE_GLOBAL_CORE = 'true';
process.env.IS_VITEST = 'true';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFile } = require('child_process');
const WebSocket = require('ws');
const { SignClient } = require('@walletconnect/sign-client');
const relayService = require('../relay');
const walletService = require('../wallet');
const { personalSignature } = require('../wallet/signature');

const PLAYER = '0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e';
const NAMESPACES = { eip155: { chains: ['eip155:137'], methods: ['personal_sign'], events: ['chainChanged', 'accountsChanged'] } };
let stateDir;
let settings;
let relay;
let wallet;
const dapps = [];

const post = async (url, body = {}) => {
  const r = await fetch(url, { method: 'POST', body: typeof body === 'string' ? body : JSON.stringify(body) });
  return { status: r.status, body: await r.json() };
};
const walletAdmin = (cmd, body) => post(`${settings.admin.walletV2}/${cmd}`, body);
const walletState = async () => (await fetch(`${settings.admin.walletV2}/state`)).json();
const relayState = async () => (await fetch(`${settings.admin.relay}/state`)).json();

async function eventually(fn, what) {
  const deadline = Date.now() + 4000;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

async function newDapp() {
  const dapp = await SignClient.init({
    relayUrl: settings.relayAddress, projectId: settings.walletProjectId, telemetryEnabled: false, logger: 'silent',
    storageOptions: { database: ':memory:' },
    metadata: { name: 'Test Dapp', description: 'a dapp in the test', url: 'http://127.0.0.1', icons: [] },
  });
  dapps.push(dapp);
  dapp.seen = [];
  for (const e of ['session_event', 'session_update', 'session_delete']) dapp.on(e, (x) => dapp.seen.push({ e, params: x.params }));
  return dapp;
}

// A proposal opened through the wallet's /open; resolves with the approval promise.
async function propose(dapp) {
  const { uri, approval } = await dapp.connect({ optionalNamespaces: NAMESPACES });
  assert.match(uri, /^wc:[0-9a-f]{64}@2\?expiryTimestamp=\d+&relay-protocol=irn&symKey=[0-9a-f]{64}$/);
  const opened = await post(settings.walletOpener.url, uri);
  assert.equal(opened.status, 200, JSON.stringify(opened.body));
  return approval();
}

const sign = (dapp, session, message, chainId = 'eip155:137') => dapp.request({
  topic: session.topic, chainId, request: { method: 'personal_sign', params: [message, PLAYER] },
});

test.before(async () => {
  stateDir = fs.mkdtempSync(path.join(os.tmpdir(), 'veyra-wallet-v2-'));
  settings = { admin: {} };
  const ctx = { stateDir, settings, log: () => {} };
  relay = await relayService.start(ctx);
  Object.assign(settings, relay.settings);
  settings.admin.relay = relay.admin;
  wallet = await walletService.start(ctx);
  Object.assign(settings, wallet.settings);
  Object.assign(settings.admin, { wallet: wallet.admin }, wallet.admins);
});

test.after(async () => {
  for (const d of dapps) {
    d.core.heartbeat.stop();
    await d.core.relayer.transportClose().catch(() => {});
  }
  await wallet.stop();
  await relay.stop();
  fs.rmSync(stateDir, { recursive: true, force: true });
});

test.beforeEach(async () => { await walletAdmin('reset'); await post(`${settings.admin.relay}/reset`); });

test('a session: approve on 137, sign, chain to 1 and back, account change, wallet-side end', { timeout: 20000 }, async () => {
  const dapp = await newDapp();
  const session = await propose(dapp);
  assert.deepEqual(session.namespaces.eip155.accounts, [`eip155:137:${PLAYER}`]);
  assert.equal(session.peer.metadata.name, 'Veyra Reference Wallet');
  assert.equal(await sign(dapp, session, '0x68656c6c6f'), personalSignature(PLAYER, '0x68656c6c6f'));
  assert.match(personalSignature(PLAYER, '0x68656c6c6f'), /^0x[0-9a-f]{128}1b$/);

  assert.equal((await walletAdmin('chain', { chainId: 1 })).status, 200);
  await eventually(() => dapp.seen.some((x) => x.e === 'session_event' && x.params.event.data === 1), 'chainChanged to 1');
  const onOne = dapp.session.get(session.topic).namespaces.eip155;
  assert.deepEqual(onOne.chains, ['eip155:1', 'eip155:137']);
  assert.deepEqual(dapp.seen.find((x) => x.e === 'session_event').params.chainId, 'eip155:1');
  await walletAdmin('chain', { chainId: 137 });
  await eventually(() => dapp.seen.some((x) => x.e === 'session_event' && x.params.event.data === 137), 'chainChanged to 137');
  assert.equal(dapp.session.get(session.topic).namespaces.eip155.chains[0], 'eip155:137');

  const other = '0x2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f';
  await walletAdmin('account', { account: other });
  await eventually(() => dapp.seen.some((x) => x.e === 'session_event' && x.params.event.name === 'accountsChanged'), 'accountsChanged');
  assert.ok(dapp.session.get(session.topic).namespaces.eip155.accounts.every((a) => a.endsWith(other)));
  // The old account is no longer the session's: the wallet refuses to sign for it.
  await assert.rejects(sign(dapp, session, '0x00'), (e) => e.code === 4100);

  await walletAdmin('refuse', { count: 1 });
  await assert.rejects(dapp.request({ topic: session.topic, chainId: 'eip155:137', request: { method: 'personal_sign', params: ['0x01', other] } }), (e) => e.code === 5000);

  assert.deepEqual((await walletAdmin('end')).body.ended, [session.topic.slice(0, 8)]);
  await eventually(() => dapp.seen.some((x) => x.e === 'session_delete'), 'session_delete');
  const st = await walletState();
  assert.deepEqual(st.sessions, []);
  assert.deepEqual(st.lastRequests.map((r) => [r.method, r.outcome]),
    [['personal_sign', 'answered'], ['personal_sign', 'refused 4100'], ['personal_sign', 'refused 5000']]);
  assert.deepEqual(st.refused, [], 'the wallet tried to leave loopback');
  assert.equal(st.unhandledRejections.count, 0);
  const text = JSON.stringify(st);
  assert.ok(!text.includes(session.topic) && !/symKey=[0-9a-f]/.test(text), 'the report holds no topic or key');
  assert.ok((await relayState()).auth.ok >= 2);
});

test('a request published while the wallet is away reaches it after it reconnects', { timeout: 20000 }, async () => {
  const dapp = await newDapp();
  const session = await propose(dapp);
  const { clientId } = await walletState();
  const before = (await relayState()).stats.published;
  const dropped = await post(`${settings.admin.relay}/drop`, { clientId, downMs: 500 });
  assert.equal(dropped.body.dropped, 1);
  await eventually(async () => !(await walletState()).relayConnected, 'the wallet to notice');
  const signature = sign(dapp, session, '0x6177617921');
  const st = await eventually(async () => {
    const now = await relayState();
    return now.stats.published > before && now;
  }, 'the request published');
  assert.ok(!st.clients.some((c) => c.clientId === clientId), 'the wallet was away when the request went out');
  assert.equal(await signature, personalSignature(PLAYER, '0x6177617921'));
  // The wallet's own socket cut: it reconnects by itself and serves the next request.
  assert.equal((await walletAdmin('drop')).body.dropped, 1);
  assert.equal(await sign(dapp, session, '0x02'), personalSignature(PLAYER, '0x02'));
  assert.deepEqual((await walletState()).refused, []);
});

test('reject mode refuses the proposal with 5000; ignore mode never answers', { timeout: 20000 }, async () => {
  await walletAdmin('mode', { mode: 'reject' });
  const dapp = await newDapp();
  await assert.rejects(propose(dapp), (e) => e.code === 5000 && /rejected/i.test(e.message));
  await walletAdmin('mode', { mode: 'ignore' });
  const { uri } = await dapp.connect({ optionalNamespaces: NAMESPACES });
  await post(settings.walletOpener.url, { uri });
  await eventually(async () => (await walletState()).proposals.some((p) => p.outcome === 'ignored'), 'an ignored proposal');
  assert.deepEqual((await walletState()).sessions, []);
  assert.equal((await walletAdmin('mode', { mode: 'maybe' })).status, 400);
});

// A hand-sealed proposal whose chain is not CAIP-2: the client's unawaited check rejects, and the
// wallet process must survive it.
test('a malformed proposal is counted as an unhandled rejection and the wallet keeps serving', { timeout: 20000 }, async () => {
  const rejectionsBefore = (await walletState()).unhandledRejections.count;
  const symKey = crypto.randomBytes(32);
  const topic = crypto.createHash('sha256').update(symKey).digest('hex');
  const expiry = Math.floor(Date.now() / 1000) + 300;
  const opened = await post(settings.walletOpener.url, `wc:${topic}@2?expiryTimestamp=${expiry}&relay-protocol=irn&symKey=${symKey.toString('hex')}`);
  assert.equal(opened.status, 200);
  const id = Date.now() * 1000 + 1;
  const proposal = {
    id, jsonrpc: '2.0', method: 'wc_sessionPropose',
    params: {
      requiredNamespaces: {}, optionalNamespaces: { eip155: { chains: ['137'], methods: ['personal_sign'], events: [] } },
      relays: [{ protocol: 'irn' }], expiryTimestamp: expiry,
      proposer: { publicKey: crypto.randomBytes(32).toString('hex'), metadata: { name: 'Bad Dapp', description: '', url: 'http://127.0.0.1', icons: [] } },
    },
  };
  const iv = crypto.randomBytes(12);
  const c = crypto.createCipheriv('chacha20-poly1305', symKey, iv, { authTagLength: 16 });
  const sealed = Buffer.concat([Buffer.from([0]), iv, c.update(JSON.stringify(proposal)), c.final(), c.getAuthTag()]);
  const ws = new WebSocket(`${settings.relayAddress}/?projectId=local`);
  await new Promise((r, j) => { ws.once('open', r); ws.once('error', j); });
  ws.send(JSON.stringify({ id: 1, jsonrpc: '2.0', method: 'irn_publish', params: { topic, message: sealed.toString('base64'), ttl: 300, tag: 1100 } }));
  try {
    await eventually(async () => {
      const st = await walletState();
      return st.unhandledRejections.count > rejectionsBefore && st.proposals.some((p) => p.peer === 'Bad Dapp');
    }, 'the proposal and its unhandled rejection');
  } finally { ws.terminate(); }
  // Still alive and serving sessions.
  const dapp = await newDapp();
  const session = await propose(dapp);
  assert.equal(await sign(dapp, session, '0x6f6b'), personalSignature(PLAYER, '0x6f6b'));
});

test('the network guard refuses and records every host off loopback', { timeout: 10000 }, async () => {
  const script = `
    const g = require(${JSON.stringify(path.join(__dirname, '..', 'wallet', 'guard'))}).install();
    const out = [];
    const settle = (p, tag) => p.then(() => out.push(tag + ' ok'), (e) => out.push(tag + ' ' + e.code));
    Promise.all([
      settle(fetch('https://verify.walletconnect.org/attestation/x'), 'fetch'),
      settle(require('dns').promises.lookup('pulse.walletconnect.org'), 'dns'),
      settle(new Promise((res, rej) => require('tls').connect({ host: '198.51.100.7', port: 443 }).on('error', rej)), 'tls'),
      settle(new Promise((res, rej) => { try { require('https').get('https://echo.walletconnect.com/'); } catch (e) { rej(e); } }), 'https'),
      settle(new Promise((res, rej) => require('net').connect(9, '127.0.0.1').on('error', rej)), 'loopback'),
    ]).then(() => { console.log(JSON.stringify({ out, refused: g.refused.map((r) => r.via + ' ' + r.host) })); });`;
  const stdout = await new Promise((resolve, reject) => execFile(process.execPath, ['-e', script], { timeout: 5000 }, (e, o) => (e ? reject(e) : resolve(o))));
  const { out, refused } = JSON.parse(stdout);
  assert.deepEqual(out.sort(), ['dns ECONNREFUSED', 'fetch ECONNREFUSED', 'https ECONNREFUSED', 'loopback ECONNREFUSED', 'tls ECONNREFUSED']);
  assert.deepEqual(refused.sort(), ['connect 198.51.100.7', 'dns pulse.walletconnect.org', 'fetch verify.walletconnect.org', 'https echo.walletconnect.com']);
});
