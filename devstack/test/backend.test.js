'use strict';
// The backend stand-in over HTTPS with the generated client: users, sessions, events, seeded
// balances, and every admin command.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const https = require('https');
const thrift = require('thrift');
const { ensureCertificates } = require('../lib/ca');
const backend = require('../backend');
const { createClient, HttpStatusError, ttypes } = require('../backend/client');

const { ErrorCode } = ttypes;
const KEY = 'veyra-dev-key';
const WALLET = '0x1111111111111111111111111111111111111111';
const tmpRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'veyra-backend-test-'));
const tls = ensureCertificates(tmpRoot);
let dirCount = 0;

async function startBackend(opts = {}) {
  const stateDir = opts.stateDir || path.join(tmpRoot, `state-${dirCount++}`);
  const s = await backend.start({ stateDir, tls, settings: {}, log: () => {}, backend: opts.backend });
  const client = (o = {}) => createClient({ host: s.settings.backendHost, ca: tls.ca, ...o });
  const admin = (cmd, body, method = 'POST') => request(s.admin + '/' + cmd, method, body);
  return { ...s, adminUrl: s.admin, stateDir, client, admin };
}

function request(url, method, body, headers = {}) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? '' : (typeof body === 'string' || Buffer.isBuffer(body) ? body : JSON.stringify(body));
    const req = https.request(url, { method, ca: tls.ca, agent: false, headers: { 'Content-Type': 'application/json', ...headers } }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const raw = Buffer.concat(chunks);
        const text = raw.toString('utf8');
        let json = null;
        try { json = JSON.parse(text); } catch { /* not JSON */ }
        resolve({ status: res.statusCode, headers: res.headers, raw, text, json });
      });
    });
    req.on('error', reject);
    req.end(data);
  });
}

function loginReq(fields = {}) {
  return new ttypes.LoginRequest({
    apiKey: KEY,
    properties: new ttypes.SessionProperties({ os: ttypes.OS.Android, idfa: 'idfa-1', sdkVersion: '0.1.1', build: 7 }),
    ...fields,
  });
}

function event(replayId, name = 'Level_Start', data = { level: '1' }) {
  return new ttypes.AnalyticsEvent({
    name, timestamp: new thrift.Int64(1700000000123), data, replay_id: replayId,
    gameSessionID: new thrift.Int64(42), isOffline: false,
  });
}

function i64(v) { return v === null ? null : Number(backend.i64Text(v)); }

async function rejectsWithCode(promise, code) {
  await assert.rejects(promise, (e) => {
    assert.ok(e instanceof ttypes.ServiceError, `expected ServiceError, got ${e}`);
    assert.equal(e.code, code);
    return true;
  });
}

test.after(() => fs.rmSync(tmpRoot, { recursive: true, force: true }));

test('login: a new user, then known by user id and a token or by device token alone', async (t) => {
  const b = await startBackend();
  t.after(() => b.stop());
  const c = b.client();
  const before = Date.now();
  const first = await c.login(loginReq());
  assert.equal(first.newUser, true);
  assert.match(first.vqUserID, /^vq-/);
  assert.ok(first.authToken && first.deviceToken && first.sessionID);
  assert.ok(i64(first.serverTime) >= before && i64(first.serverTime) <= Date.now());
  assert.equal(first.batchSize, 10);
  assert.equal(first.debugPanel, false);

  // Known users get no tokens back: the ones issued with the user stay valid.
  const known = (r) => ({ newUser: r.newUser, vqUserID: r.vqUserID, authToken: r.authToken, deviceToken: r.deviceToken });
  const asKnown = { newUser: false, vqUserID: first.vqUserID, authToken: null, deviceToken: null };
  const cases = [
    { what: 'user id and both tokens', req: { vqUserID: first.vqUserID, authToken: first.authToken, deviceToken: first.deviceToken } },
    { what: 'user id and auth token', req: { vqUserID: first.vqUserID, authToken: first.authToken } },
    { what: 'user id and device token', req: { vqUserID: first.vqUserID, deviceToken: first.deviceToken } },
    { what: 'device token alone', req: { deviceToken: first.deviceToken } },
  ];
  const sessions = new Set([first.sessionID]);
  for (const k of cases) {
    const r = await c.login(loginReq(k.req));
    assert.deepEqual(known(r), asKnown, k.what);
    sessions.add(r.sessionID);
  }
  assert.equal(sessions.size, cases.length + 1, 'every login makes its own session');

  for (const req of [{ vqUserID: first.vqUserID }, { vqUserID: first.vqUserID, authToken: 'not-a-token' },
    { vqUserID: first.vqUserID, authToken: first.deviceToken, deviceToken: first.authToken }]) {
    await rejectsWithCode(c.login(loginReq(req)), ErrorCode.InvalidCredentials);
  }
  const unknownDevice = await c.login(loginReq({ deviceToken: 'never-issued' }));
  assert.equal(unknownDevice.newUser, true);

  // A user id this backend never issued starts over as a new user.
  const stranger = await c.login(loginReq({ vqUserID: 'vq-unknown', authToken: 'x' }));
  assert.equal(stranger.newUser, true);
  assert.notEqual(stranger.vqUserID, 'vq-unknown');
});

test('login: a wrong or missing API key is InvalidSDKAPIKey', async (t) => {
  const b = await startBackend();
  t.after(() => b.stop());
  const c = b.client();
  for (const apiKey of ['wrong-key', '', null, KEY + ' ']) {
    await rejectsWithCode(c.login(loginReq({ apiKey })), ErrorCode.InvalidSDKAPIKey);
  }
});

test('sessions: unknown, past their time to live, or expired by admin are InvalidSession', async (t) => {
  const b = await startBackend();
  t.after(() => b.stop());
  const c = b.client();
  await rejectsWithCode(c.getRewardingWindow('no-such-session', '1'), ErrorCode.InvalidSession);

  const live = (await c.login(loginReq())).sessionID;
  assert.deepEqual((await b.admin('session-ttl', { ms: 1 })).json, { ok: true });
  const short = (await c.login(loginReq())).sessionID;
  await new Promise((r) => setTimeout(r, 20));
  await rejectsWithCode(c.trackEvents(short, []), ErrorCode.InvalidSession);
  assert.equal(await c.trackEvents(live, []), true, 'a session made before the change keeps its time');

  assert.equal((await b.admin('expire-sessions')).status, 200);
  await rejectsWithCode(c.getTokenBalance(live, WALLET, '1'), ErrorCode.InvalidSession);
  await b.admin('reset');
  const fresh = (await c.login(loginReq())).sessionID;
  assert.equal(await c.trackEvents(fresh, []), true);
});

test('trackEvents: stored, de-duplicated by replay_id, kept across restarts', async (t) => {
  const b = await startBackend();
  const c = b.client();
  const session = (await c.login(loginReq())).sessionID;
  assert.equal(await c.trackEvents(session, [event('r1'), event('r2', 'Level_Failed', { level: '2', progression: '0.5' })]), true);
  assert.equal(await c.trackEvents(session, [event('r2'), event('r3')]), true);

  const got = (await b.admin('events', undefined, 'GET')).json;
  assert.equal(got.count, 3);
  assert.deepEqual(got.events.map((e) => e.replay_id), ['r1', 'r2', 'r3']);
  assert.deepEqual(got.events[1], {
    replay_id: 'r2', name: 'Level_Failed', session, timestamp: 1700000000123,
    data: { level: '2', progression: '0.5' }, gameSessionID: '42', isOffline: false, receivedMs: got.events[1].receivedMs,
  });
  assert.equal((await b.admin('events?name=Level_Start', undefined, 'GET')).json.count, 2);
  const stats = (await b.admin('stats', undefined, 'GET')).json;
  assert.deepEqual(stats, { calls: { login: 1, trackEvents: 2, getTokenBalance: 0, getRewardingWindow: 0 }, duplicates: 1 });
  await b.stop();

  const again = await startBackend({ stateDir: b.stateDir });
  t.after(() => again.stop());
  const c2 = again.client();
  assert.equal(await c2.trackEvents(session, [event('r1'), event('r4')]), true, 'sessions survive a restart');
  assert.equal((await again.admin('events', undefined, 'GET')).json.count, 4);
  assert.equal((await again.admin('stats', undefined, 'GET')).json.duplicates, 1);
});

test('balances and reward windows: seeded per wallet and NFT, grown by completed levels', async (t) => {
  const a = await startBackend();
  const b = await startBackend({ backend: { seed: 'another-seed' } });
  t.after(() => Promise.all([a.stop(), b.stop()]));
  const ca = a.client();
  const cb = b.client();
  const sa = (await ca.login(loginReq())).sessionID;
  const sb = (await cb.login(loginReq())).sessionID;

  // The values of the default seed are listed in README.md.
  const table = [
    { wallet: WALLET, nft: '1', tokens: '10258', secs: 27020 },
    { wallet: WALLET.toUpperCase().replace('0X', '0x'), nft: '1', tokens: '10258', secs: 27020 },
    { wallet: WALLET, nft: '2', tokens: '59776', secs: 57342 },
    { wallet: '0x2222222222222222222222222222222222222222', nft: '1', tokens: '98244', secs: 27020 },
  ];
  for (const row of table) {
    const bal = await ca.getTokenBalance(sa, row.wallet, row.nft);
    assert.deepEqual({ ct: bal.ct, nftID: bal.nftID, tokens: bal.tokens }, { ct: ttypes.ContractType.KRN, nftID: row.nft, tokens: row.tokens });
    const win = await ca.getRewardingWindow(sa, row.nft);
    assert.equal(win.nftID, row.nft);
    assert.equal(i64(win.secs), row.secs);
  }
  assert.notEqual((await cb.getTokenBalance(sb, WALLET, '1')).tokens, '10258', 'another seed, other values');

  const done = (id, rewardable) => event(id, 'Level_Completed', { level: '3', selected_nft_id: '1', nft_rewardable: rewardable });
  await ca.trackEvents(sa, [done('w1', 'True'), done('w1', 'True'), done('w2', 'False')]);
  assert.equal((await ca.getTokenBalance(sa, WALLET, '1')).tokens, String(10258 + 10));

  for (const [wallet, nft, field] of [['', '1', 'walletAddr'], [WALLET, '', 'nftID'], [WALLET, 'x'.repeat(257), 'nftID']]) {
    await assert.rejects(ca.getTokenBalance(sa, wallet, nft), (e) => {
      assert.equal(e.code, ErrorCode.UnknownError);
      assert.deepEqual(e.params, { field });
      return true;
    });
  }
});

test('faults: each admin command changes the next answers as documented', async (t) => {
  const b = await startBackend();
  t.after(() => b.stop());
  const c = b.client();
  const session = (await c.login(loginReq())).sessionID;
  const ok = async (cmd, body) => assert.deepEqual((await b.admin(cmd, body)).json, { ok: true });

  await ok('fail', { count: 2, code: ErrorCode.InvalidSession, message: 'go away', params: { k: 'v' } });
  for (let i = 0; i < 2; i++) {
    await assert.rejects(c.getRewardingWindow(session, '1'), (e) => {
      assert.ok(e instanceof ttypes.ServiceError);
      assert.deepEqual({ code: e.code, msg: e.msg, params: e.params }, { code: 2, msg: 'go away', params: { k: 'v' } });
      return true;
    });
  }
  assert.equal((await c.getRewardingWindow(session, '1')).nftID, '1', 'the count ran out');

  await ok('fail-every', { every: 3, call: 'getRewardingWindow' });
  const answers = [];
  for (let i = 0; i < 6; i++) {
    answers.push(await c.getRewardingWindow(session, '1').then(() => 'ok', (e) => e.code));
    await c.getTokenBalance(session, '0x1111111111111111111111111111111111111111', '1'); // not counted
  }
  assert.deepEqual(answers, ['ok', 'ok', ErrorCode.UnknownError, 'ok', 'ok', ErrorCode.UnknownError]);
  await ok('reset');
  assert.equal((await c.getRewardingWindow(session, '1')).nftID, '1', 'reset ends it');
  assert.equal((await b.admin('fail-every', { every: 0 })).status, 400);

  await ok('exception', { count: 1, message: 'boom' });
  await assert.rejects(c.trackEvents(session, [event('e1')]), (e) => {
    assert.ok(e instanceof thrift.Thrift.TApplicationException);
    assert.equal(e.message, 'boom');
    assert.equal(e.type, thrift.Thrift.TApplicationExceptionType.INTERNAL_ERROR);
    return true;
  });
  assert.equal((await b.admin('events', undefined, 'GET')).json.count, 0, 'a faulted call has no effect');

  await ok('delay', { ms: 80, count: 1 });
  let t0 = Date.now();
  await c.getRewardingWindow(session, '1');
  assert.ok(Date.now() - t0 >= 75, 'delayed');
  t0 = Date.now();
  await c.getRewardingWindow(session, '1');
  assert.ok(Date.now() - t0 < 75, 'only once');

  await ok('http500', { count: 1 });
  await assert.rejects(c.getRewardingWindow(session, '1'), (e) => e instanceof HttpStatusError && e.status === 500);
  assert.equal(c.lastResponse.headers.b3, undefined);
  await ok('http500', { b3: '80f198ee56343ba864fe8b2a57d3eff7-e457b5a2e4d86bd1-1' });
  await assert.rejects(c.getRewardingWindow(session, '1'), (e) => e instanceof HttpStatusError && e.status === 500);
  assert.equal(c.lastResponse.headers.b3, '80f198ee56343ba864fe8b2a57d3eff7-e457b5a2e4d86bd1-1');

  await ok('garbage', { count: 1 });
  await assert.rejects(c.getRewardingWindow(session, '1'), (e) => {
    assert.equal(c.lastResponse.status, 200);
    assert.ok(c.lastResponse.rawBody.length >= 16);
    assert.match(e.message, /Bad version/);
    return true;
  });

  await ok('drop', { count: 1 });
  await assert.rejects(c.getRewardingWindow(session, '1'), (e) => /socket hang up|ECONNRESET/.test(e.message + e.code));

  await ok('gzip', { on: true });
  await c.getRewardingWindow(session, '1');
  assert.equal(c.lastResponse.headers['content-encoding'], 'gzip');
  const plain = b.client({ acceptGzip: false });
  await plain.getRewardingWindow(session, '1');
  assert.equal(plain.lastResponse.headers['content-encoding'], undefined, 'only when the client accepts it');

  await ok('reset');
  await c.getRewardingWindow(session, '1');
  assert.equal(c.lastResponse.headers['content-encoding'], undefined, 'reset turns gzip off');
  await ok('http500', { count: 5 });
  await ok('reset');
  assert.equal((await c.getRewardingWindow(session, '1')).nftID, '1', 'reset clears pending faults');
});

test('quirks: hand-made login and result records', async (t) => {
  const b = await startBackend();
  t.after(() => b.stop());
  const c = b.client();
  const ok = async (body) => assert.deepEqual((await b.admin('quirk', body)).json, { ok: true });

  await ok({ kind: 'unknown-field', count: 1 });
  const session = (await c.login(loginReq())).sessionID;
  const raw = c.lastResponse.rawBody;
  // Result field 0 (struct) opens with field 9 (struct) before field 1.
  const at = raw.indexOf(Buffer.from('login')) + 'login'.length + 4;
  assert.deepEqual([...raw.subarray(at, at + 6)], [12, 0, 0, 12, 0, 9]);
  assert.equal(await c.trackEvents(session, []), true, 'the quirky login made a real session');

  await ok({ kind: 'servertime-i32' });
  const odd = await c.login(loginReq());
  assert.equal(odd.serverTime, null);
  assert.ok(odd.sessionID && odd.vqUserID);

  await ok({ kind: 'empty-result', count: 1 });
  await assert.rejects(c.trackEvents(session, [event('q1')]), (e) => String(e) === 'trackEvents failed: unknown result');
  assert.equal(await c.trackEvents(session, [event('q1')]), true);

  // A login-only quirk leaves other calls alone and waits for a login.
  await ok({ kind: 'servertime-i32' });
  assert.equal((await c.getRewardingWindow(session, '1')).nftID, '1');
  assert.equal((await c.login(loginReq())).serverTime, null);
});

test('admin: bad input gets 4xx with a clear message and changes nothing', async (t) => {
  const b = await startBackend();
  t.after(() => b.stop());
  const cases = [
    { cmd: 'fail', body: '{"count": 1,', status: 400, error: /not valid JSON/ },
    { cmd: 'fail', body: '[1]', status: 400, error: /JSON object/ },
    { cmd: 'fail', body: { count: 1 }, status: 400, error: /"code" is required/ },
    { cmd: 'fail', body: { count: 1, code: 9 }, status: 400, error: /"code" must be one of 1, 2, 3, 4/ },
    { cmd: 'fail', body: { count: 0, code: 1 }, status: 400, error: /"count" must be between 1/ },
    { cmd: 'fail', body: { code: 1, params: { k: 1 } }, status: 400, error: /"params.k" must be a string/ },
    { cmd: 'delay', body: { ms: '100' }, status: 400, error: /"ms" must be an integer/ },
    { cmd: 'delay', body: { ms: 1e9 }, status: 400, error: /"ms" must be between/ },
    { cmd: 'http500', body: { cnt: 1 }, status: 400, error: /unknown key "cnt"/ },
    { cmd: 'http500', body: { b3: 'a b' }, status: 400, error: /"b3" must be 1 to 200 printable ASCII/ },
    { cmd: 'gzip', body: { on: 'yes' }, status: 400, error: /"on" must be true or false/ },
    { cmd: 'quirk', body: { kind: 'weird' }, status: 400, error: /"kind" must be one of "unknown-field", "empty-result", "servertime-i32"/ },
    { cmd: 'session-ttl', body: { ms: -1 }, status: 400, error: /"ms" must be between 0/ },
    { cmd: 'expire-sessions', body: { now: true }, status: 400, error: /takes no arguments/ },
    { cmd: 'nonsense', body: {}, status: 404, error: /unknown admin command/ },
    { cmd: 'stats', body: {}, status: 405, error: /use GET/ },
    { cmd: 'reset', body: undefined, method: 'GET', status: 405, error: /use POST/ },
  ];
  for (const k of cases) {
    const res = await b.admin(k.cmd, k.body, k.method || 'POST');
    assert.equal(res.status, k.status, `${k.cmd} ${JSON.stringify(k.body)}`);
    assert.equal(res.json.ok, false);
    assert.match(res.json.error, k.error);
  }
  const c = b.client();
  assert.ok((await c.login(loginReq())).sessionID, 'no fault was set');

  const rpc = await request(b.adminUrl.replace('/admin', '/rpc'), 'POST', 'hello', { 'Content-Type': 'application/x-thrift' });
  assert.equal(rpc.status, 400);
  const buf = Buffer.from([0x80, 1, 0, 1, 0, 0, 0, 4, ...Buffer.from('nope'), 0, 0, 0, 1, 0]);
  const rpcUnknown = await request(b.adminUrl.replace('/admin', '/rpc'), 'POST', buf, { 'Content-Type': 'application/x-thrift' });
  assert.equal(rpcUnknown.status, 200);
  const input = new thrift.TBufferedTransport();
  input.inBuf = rpcUnknown.raw;
  input.writeCursor = rpcUnknown.raw.length;
  const p = new thrift.TBinaryProtocol(input);
  assert.equal(p.readMessageBegin().mtype, thrift.Thrift.MessageType.EXCEPTION);
  const x = new thrift.Thrift.TApplicationException();
  x.read(p);
  assert.deepEqual({ type: x.type, message: x.message },
    { type: thrift.Thrift.TApplicationExceptionType.UNKNOWN_METHOD, message: 'Unknown function nope' });
  const wrongType = await request(b.adminUrl.replace('/admin', '/rpc'), 'POST', 'hello', { 'Content-Type': 'text/plain' });
  assert.equal(wrongType.status, 415);
});

test('rpc: hostile bodies get a 4xx and the server keeps serving', async (t) => {
  const b = await startBackend();
  t.after(() => b.stop());
  const header = (name) => [0x80, 1, 0, 1, 0, 0, 0, name.length, ...Buffer.from(name), 0, 0, 0, 1];
  // trackEvents args: field 2 list of 1 struct nested 200000 deep through field 1.
  const deep = Buffer.concat([Buffer.from([...header('trackEvents'), 15, 0, 2, 12, 0, 0, 0, 1]),
    Buffer.alloc(200000 * 3, Buffer.from([12, 0, 1]))]);
  const cases = [
    { what: 'oversized', body: Buffer.alloc(8 * 1024 * 1024 + 1), status: 413 },
    { what: 'truncated login', body: Buffer.from([...header('login'), 12, 0, 1, 11, 0, 1, 0, 0, 0, 9, 0x76]), status: 400 },
    { what: 'string longer than the body', body: Buffer.from([...header('trackEvents'), 11, 0, 1, 0x7f, 0xff, 0xff, 0xff]), status: 400 },
    { what: 'deep nesting', body: deep, status: 400 },
    { what: 'empty', body: Buffer.alloc(0), status: 400 },
  ];
  for (const c of cases) {
    const res = await request(b.adminUrl.replace('/admin', '/rpc'), 'POST', c.body, { 'Content-Type': 'application/x-thrift' });
    assert.equal(res.status, c.status, c.what);
  }
  assert.ok((await b.client().login(loginReq())).sessionID);
});
