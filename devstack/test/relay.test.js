'use strict';
// The session relay's JSON-RPC, mailbox, acks and auth bookkeeping, with plain web-socket clients.
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');
const relayService = require('../relay');
const { signToken } = require('../relay/auth');
const { ensureCertificates } = require('../lib/ca');

const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), 'veyra-relay-'));
const tls = ensureCertificates(stateDir);
let relay;
let clock = 1800000000000;
const sockets = [];
const topic = (name) => crypto.createHash('sha256').update(name).digest('hex');

// A client with its own Ed25519 key; `token` overrides what goes into ?auth= (null: none).
function connect({ address = relay.settings.relayAddress, token, ca, autoPong = true } = {}) {
  const { privateKey } = crypto.generateKeyPairSync('ed25519');
  const signed = signToken(privateKey, { aud: address, iat: Math.floor(clock / 1000) });
  const auth = token === undefined ? signed.token : token;
  const url = auth === null ? `${address}/?projectId=local` : `${address}/?auth=${auth}&projectId=local`;
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(url, { autoPong, ...(ca ? { ca } : {}) });
    sockets.push(ws);
    ws.clientId = signed.clientId;
    ws.received = [];
    ws.waiters = [];
    ws.nextId = 1;
    ws.autoAck = true;
    ws.on('message', (data) => {
      const m = JSON.parse(data.toString());
      m.raw = data.toString();
      if (m.method === 'irn_subscription' && ws.autoAck) ws.send(JSON.stringify({ id: m.id, jsonrpc: '2.0', result: true }));
      ws.received.push(m);
      for (const w of ws.waiters.splice(0)) w();
    });
    ws.once('open', () => resolve(ws));
    ws.once('error', reject);
  });
}

async function until(ws, pred, what) {
  const deadline = Date.now() + 3000;
  for (;;) {
    const found = ws.received.find(pred);
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`no ${what}`);
    await new Promise((r) => { ws.waiters.push(r); setTimeout(r, 50); });
  }
}

// Sends a request and waits for its answer (ids are numbers unless given).
async function rpc(ws, method, params, id = ws.nextId++) {
  ws.send(JSON.stringify({ id, jsonrpc: '2.0', method, params }));
  return until(ws, (m) => m.id === id && m.method === undefined, `answer to ${method}`);
}

const deliveries = (ws, t) => ws.received.filter((m) => m.method === 'irn_subscription' && (!t || m.params.data.topic === t));
const admin = async (cmd, body) => (await fetch(`${relay.admin}/${cmd}`, body === undefined ? {} : { method: 'POST', body: JSON.stringify(body) })).json();

test.before(async () => {
  relay = await relayService.start({ stateDir, tls, log: () => {}, relay: { now: () => clock, maxFrame: 64 * 1024, redeliverMs: 60, pingMs: 150 } });
});
test.after(async () => {
  for (const s of sockets) s.terminate();
  await relay.stop();
  fs.rmSync(stateDir, { recursive: true, force: true });
});
test.beforeEach(async () => { await admin('reset', {}); });

test('a publish fans out to the other subscribers with their subscription ids and is kept for later ones', async () => {
  const t = topic('fan');
  const [a, b, pub] = await Promise.all([connect(), connect(), connect()]);
  const subA = await rpc(a, 'irn_subscribe', { topic: t });
  assert.equal(subA.result, crypto.createHash('sha256').update(t + a.clientId).digest('hex'));
  await rpc(b, 'irn_batchSubscribe', { topics: [t, topic('other')] });
  await rpc(pub, 'irn_subscribe', { topic: t });
  const ok = await rpc(pub, 'irn_publish', { topic: t, message: 'AAEC', ttl: 300, tag: 1108, prompt: true, chainId: 'eip155:137' });
  assert.equal(ok.result, true);
  for (const ws of [a, b]) {
    const d = await until(ws, (m) => m.method === 'irn_subscription', 'delivery');
    assert.deepEqual(d.params.data, { topic: t, message: 'AAEC', publishedAt: clock, tag: 1108, attestation: '' });
    assert.ok(Number.isSafeInteger(d.id));
  }
  assert.equal(deliveries(a)[0].params.id, subA.result);
  // A later subscriber gets it from the mailbox; the publisher never gets its own message back.
  const late = await connect();
  await rpc(late, 'irn_subscribe', { topic: t });
  await until(late, (m) => m.method === 'irn_subscription', 'mailbox delivery');
  await rpc(pub, 'irn_fetchMessages', { topic: t });
  assert.equal(deliveries(pub).length, 0);
  const st = await admin('state');
  assert.equal(st.queued[t.slice(0, 8)], 1);
  assert.equal(st.connections, 4);
  assert.ok(!JSON.stringify(st).includes(t), 'the report shows no whole topic');
});

test('the mailbox keeps a message for its ttl, capped by the admin setting', async () => {
  const [pub, a] = await Promise.all([connect(), connect()]);
  await rpc(pub, 'irn_publish', { topic: topic('short'), message: 'one', ttl: 30, tag: 0 });
  await rpc(pub, 'irn_publish', { topic: topic('long'), message: 'two', ttl: 86400, tag: 0 });
  await admin('config', { ttlCapMs: 60000 });
  await rpc(pub, 'irn_publish', { topic: topic('capped'), message: 'three', ttl: 86400, tag: 0 });
  clock += 31000;
  const fetched = await rpc(a, 'irn_batchFetchMessages', { topics: [topic('short'), topic('long'), topic('capped')] });
  assert.deepEqual(fetched.result.messages.map((m) => m.message), ['two', 'three']);
  clock += 30000;
  await rpc(a, 'irn_batchSubscribe', { topics: [topic('short'), topic('long'), topic('capped')] });
  await until(a, (m) => m.method === 'irn_subscription', 'delivery');
  await rpc(a, 'irn_fetchMessages', { topic: topic('long') });
  assert.deepEqual(deliveries(a).map((m) => m.params.data.message), ['two']);
});

test('a delivery goes again until it is acked, and an unacked one again on resubscribe after a drop', async () => {
  const t = topic('ack');
  const [pub, a] = await Promise.all([connect(), connect()]);
  a.autoAck = false;
  await rpc(a, 'irn_subscribe', { topic: t });
  await rpc(pub, 'irn_publish', { topic: t, message: 'm1', ttl: 300, tag: 1 });
  await until(a, () => deliveries(a, t).length >= 2, 'a redelivery');
  const ids = deliveries(a, t).map((m) => m.id);
  assert.equal(new Set(ids).size, ids.length, 'each delivery has an id of its own');
  // The client goes away before acking: a reconnect with the same key gets the message again.
  const { privateKey } = crypto.generateKeyPairSync('ed25519');
  const signed = signToken(privateKey, { aud: relay.settings.relayAddress, iat: Math.floor(clock / 1000) });
  const first = await connect({ token: signed.token });
  first.autoAck = false;
  await rpc(first, 'irn_subscribe', { topic: t });
  await until(first, (m) => m.method === 'irn_subscription', 'first delivery');
  const dropped = await admin('drop', { clientId: signed.clientId });
  assert.equal(dropped.dropped, 1);
  const again = await connect({ token: signed.token });
  await rpc(again, 'irn_batchSubscribe', { topics: [t] });
  await until(again, (m) => m.method === 'irn_subscription', 'delivery after reconnect');
  // Acked now: a third socket of the same client gets nothing more, and nothing is resent.
  await until(again, () => relay.hub.state().stats.acked >= 1, 'ack counted');
  const third = await connect({ token: signed.token });
  await rpc(third, 'irn_subscribe', { topic: t });
  await new Promise((r) => setTimeout(r, 100));
  assert.equal(deliveries(third).length, 0);
  assert.equal(deliveries(again).length, 1);
});

test('propose and approve publish with their tags and subscribe the caller', async () => {
  const pairing = topic('pairing');
  const session = topic('session');
  const [dapp, wallet] = await Promise.all([connect(), connect()]);
  await rpc(dapp, 'wc_proposeSession', { pairingTopic: pairing, sessionProposal: 'cHJvcG9zYWw=', ttl: 300, correlationId: 1 });
  await rpc(wallet, 'irn_subscribe', { topic: pairing });
  const proposal = await until(wallet, (m) => m.method === 'irn_subscription', 'proposal');
  assert.equal(proposal.params.data.tag, 1100);
  await rpc(wallet, 'wc_approveSession', {
    sessionTopic: session, pairingTopic: pairing, sessionProposalResponse: 'cmVzcG9uc2U=',
    sessionSettlementRequest: 'c2V0dGxl', ttl: 300, correlationId: 1, approvedChains: ['eip155:137'],
  });
  const response = await until(dapp, (m) => m.method === 'irn_subscription', 'approval');
  assert.deepEqual([response.params.data.topic, response.params.data.tag], [pairing, 1101]);
  await rpc(dapp, 'irn_subscribe', { topic: session });
  const settle = await until(dapp, (m) => m.params && m.params.data && m.params.data.topic === session, 'settle');
  assert.equal(settle.params.data.tag, 1102);
  // The wallet was subscribed to the session topic by its approval.
  await rpc(dapp, 'irn_publish', { topic: session, message: 'YWNr', ttl: 300, tag: 1103 });
  await until(wallet, (m) => m.params && m.params.data && m.params.data.tag === 1103, 'settle answer');
});

test('ids come back verbatim; bad requests get JSON-RPC errors and the socket stays open', async () => {
  const ws = await connect();
  const big = '18446744073709551617';
  ws.send(`{"id":${big},"jsonrpc":"2.0","method":"irn_subscribe","params":{"topic":"${topic('x')}"}}`);
  ws.send(`{"id":"1798214870670783744","jsonrpc":"2.0","method":"irn_unsubscribe","params":{"topic":"${topic('x')}","id":"s"}}`);
  await until(ws, (m) => m.raw.startsWith(`{"id":${big},`), 'big numeric id');
  await until(ws, (m) => m.id === '1798214870670783744' && m.result === true, 'string id');
  const cases = [
    ['{"id":5,"jsonrpc":"2.0","method":"irn_nope","params":{}}', 5, -32601],
    ['{"id":6,"jsonrpc":"2.0","method":"irn_publish","params":{"topic":"t","message":"m","ttl":"300"}}', 6, -32602],
    ['{"id":7,"jsonrpc":"2.0","method":"irn_subscribe","params":["t"]}', 7, -32602],
    ['{"id":8,"jsonrpc":"2.0","method":42}', 8, -32600],
    ['{"id":9,"jsonrpc":"2.0","method":"irn_batchSubscribe","params":{"topics":"t"}}', 9, -32602],
    ['not json {', null, -32700],
    ['[1,2]', null, -32600],
  ];
  for (const [frame, id, code] of cases) {
    const before = ws.received.length;
    ws.send(frame);
    const got = await until(ws, (m) => ws.received.indexOf(m) >= before && m.error, `error for ${frame}`);
    assert.deepEqual([got.id, got.error.code], [id, code], frame);
  }
  assert.equal((await rpc(ws, 'irn_subscribe', { topic: topic('still') })).result.length, 64);
});

test('a frame over the bound closes that socket only', async () => {
  const [big, other] = await Promise.all([connect(), connect()]);
  const closed = new Promise((r) => big.once('close', (code) => r(code)));
  big.send(JSON.stringify({ id: 1, jsonrpc: '2.0', method: 'irn_publish', params: { topic: 't', message: 'x'.repeat(70 * 1024), ttl: 300 } }));
  assert.equal(await closed, 1009);
  assert.equal((await rpc(other, 'irn_fetchMessages', { topic: 't' })).result.messages.length, 0);
});

test('auth tokens are checked and counted, never enforced; wss uses the stack CA', async () => {
  const before = (await admin('state')).auth;
  const { privateKey } = crypto.generateKeyPairSync('ed25519');
  const good = signToken(privateKey, { aud: relay.settings.relayAddressTls, iat: Math.floor(clock / 1000) });
  const tampered = `${good.token.slice(0, -4)}AAAA`;
  const secure = await connect({ address: relay.settings.relayAddressTls, token: good.token, ca: tls.ca });
  const bad = await connect({ token: tampered });
  const none = await connect({ token: null });
  const wrongAud = await connect({ token: signToken(privateKey, { aud: 'ws://elsewhere', iat: Math.floor(clock / 1000) }).token });
  for (const ws of [secure, bad, none, wrongAud]) assert.equal((await rpc(ws, 'irn_subscribe', { topic: topic('a') })).result.length, 64);
  const st = await admin('state');
  assert.equal(st.auth.ok - before.ok, 1);
  assert.equal(st.auth.failed - before.failed, 2);
  assert.equal(st.auth.missing - before.missing, 1);
  assert.ok(st.auth.reasons['bad signature'] >= 1 && st.auth.reasons['audience is not this relay'] >= 1);
  assert.ok(st.lastClientId.startsWith('did:key:z6Mk'));
  await assert.rejects(connect({ address: relay.settings.relayAddressTls }), /self-signed|unable to verify|certificate/);
});

test('the relay pings every socket and ends one that stops answering', async () => {
  const [live, mute] = await Promise.all([connect(), connect({ autoPong: false })]);
  const pinged = new Promise((r) => live.once('ping', r));
  const ended = new Promise((r) => mute.once('close', r));
  await pinged;
  await ended;
  assert.equal(live.readyState, WebSocket.OPEN);
});
