'use strict';
// The bridge's routing, queueing and time to live, with plain web-socket clients.
const test = require('node:test');
const assert = require('node:assert/strict');
const os = require('os');
const WebSocket = require('ws');
const bridgeService = require('../bridge');

let bridge;
let clock = 1000000;
const sockets = [];

function connect() {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(bridge.settings.bridgeAddress);
    sockets.push(ws);
    ws.received = [];
    ws.waiters = [];
    ws.on('message', (data) => {
      ws.received.push(JSON.parse(data.toString()));
      for (const w of ws.waiters.splice(0)) w();
    });
    ws.once('open', () => resolve(ws));
    ws.once('error', reject);
  });
}

// Waits until the socket holds n frames (or fails after five seconds).
async function frames(ws, n) {
  const deadline = Date.now() + 5000;
  while (ws.received.length < n) {
    if (Date.now() > deadline) throw new Error(`expected ${n} frames, got ${ws.received.length}`);
    await new Promise((r) => { ws.waiters.push(r); setTimeout(r, 50); });
  }
  return ws.received;
}

const send = (ws, m) => ws.send(typeof m === 'string' ? m : JSON.stringify(m));
const sub = (ws, topic) => send(ws, { topic, type: 'sub', payload: '', silent: true });
const pub = (ws, topic, payload, silent = false) => send(ws, { topic, type: 'pub', payload, silent });
const admin = async (cmd, body) => (await fetch(`${bridge.admin}/${cmd}`, body === undefined ? {} : { method: 'POST', body: JSON.stringify(body) })).json();

// A round trip through the bridge: once it is back, every frame sent earlier was handled.
async function settle(ws) {
  const topic = `settle-${Math.random()}`;
  const before = ws.received.length;
  sub(ws, topic);
  pub(ws, topic, 'x');
  await frames(ws, before + 1);
  ws.received.pop();
}

test.before(async () => {
  bridge = await bridgeService.start({ stateDir: os.tmpdir(), log: () => {}, bridge: { ttlMs: 150, maxQueue: 3, now: () => clock } });
});
test.after(async () => {
  for (const s of sockets) s.terminate();
  await bridge.stop();
});
test.beforeEach(async () => { await admin('reset', {}); });

test('a pub reaches every subscriber of its topic and no one else', { timeout: 20000 }, async () => {
  const [a, b, c, sender] = await Promise.all([connect(), connect(), connect(), connect()]);
  sub(a, 'room'); sub(b, 'room'); sub(c, 'other');
  await Promise.all([settle(a), settle(b), settle(c)]);
  pub(sender, 'room', '{"data":"1"}', true);
  const [got] = await frames(a, 1);
  assert.deepEqual(got, { topic: 'room', type: 'pub', payload: '{"data":"1"}', silent: true });
  assert.deepEqual((await frames(b, 1))[0], got);
  await settle(c);
  assert.equal(c.received.length, 0);
});

test('a pub without subscribers waits, in order, for the first sub', { timeout: 20000 }, async () => {
  const [sender, late] = await Promise.all([connect(), connect()]);
  pub(sender, 'later', 'one');
  pub(sender, 'later', 'two');
  await settle(sender);
  assert.equal((await admin('state')).queues.later, 2);
  sub(late, 'later');
  assert.deepEqual((await frames(late, 2)).map((m) => m.payload), ['one', 'two']);
  // Delivered messages leave the queue: a second subscriber gets nothing old.
  const again = await connect();
  sub(again, 'later');
  await settle(again);
  assert.equal(again.received.length, 0);
});

test('queued messages expire after their time to live, and the queue is bounded', { timeout: 20000 }, async () => {
  // The game reads the time to live from the settings, in whole seconds (at least one).
  assert.equal(bridge.settings.bridgeTtlSeconds, 1);
  const [sender, late] = await Promise.all([connect(), connect()]);
  pub(sender, 'stale', 'old');
  await settle(sender);
  clock += 151; // past the 150 ms time to live
  for (const p of ['a', 'b', 'c', 'd']) pub(sender, 'stale', p);
  await settle(sender);
  const st = await admin('state');
  assert.equal(st.queues.stale, 3);
  assert.ok(st.stats.expired >= 1);
  sub(late, 'stale');
  assert.deepEqual((await frames(late, 3)).map((m) => m.payload), ['b', 'c', 'd']);
});

test('malformed frames and acks are ignored, and the socket keeps working', { timeout: 20000 }, async () => {
  const ws = await connect();
  const junk = ['not json', '[]', 'null', '{"type":"pub","payload":"x"}', '{"topic":"t","type":"nope"}',
    '{"topic":"t","type":"pub","payload":7}', JSON.stringify({ topic: 'x'.repeat(300), type: 'sub' }),
    '{"topic":"t","type":"ack","payload":"","silent":true}'];
  for (const j of junk) send(ws, j);
  ws.send(Buffer.from([1, 2, 3]), { binary: true });
  await settle(ws);
  assert.equal(ws.received.length, 0);
  assert.equal((await admin('state')).queues.t, undefined);
});

test('a closed socket is no longer a subscriber; admin drop closes every socket', { timeout: 20000 }, async () => {
  const [gone, sender] = await Promise.all([connect(), connect()]);
  sub(gone, 'left');
  await settle(gone);
  await new Promise((r) => { gone.once('close', r); gone.close(); });
  for (let i = 0; i < 300 && (await admin('state')).subscribers.left; i++) await new Promise((r) => setTimeout(r, 10));
  pub(sender, 'left', 'kept');
  await settle(sender);
  assert.equal((await admin('state')).queues.left, 1);

  const closed = new Promise((r) => sender.once('close', r));
  const r = await admin('drop', {});
  assert.ok(r.dropped >= 1);
  await closed;
});

test('a pub whose only subscriber is closing waits in the queue for the next one', { timeout: 20000 }, () => {
  const { EventEmitter } = require('events');
  const hub = new bridgeService.Hub({ ttlMs: 1000, maxQueue: 5 }, () => 0);
  const fake = (readyState) => Object.assign(new EventEmitter(), { readyState, sent: [], send(f) { this.sent.push(f); } });
  const frame = (m) => Buffer.from(JSON.stringify(m));
  const closing = fake(2);
  hub.attach(closing);
  closing.emit('message', frame({ topic: 't', type: 'sub', payload: '', silent: true }), false);
  closing.emit('message', frame({ topic: 't', type: 'pub', payload: 'p', silent: false }), false);
  assert.equal(closing.sent.length, 0);
  assert.equal(hub.state().queues.t, 1);
  const next = fake(1);
  hub.attach(next);
  next.emit('message', frame({ topic: 't', type: 'sub', payload: '', silent: true }), false);
  assert.deepEqual(next.sent.map((f) => JSON.parse(f).payload), ['p']);
});
