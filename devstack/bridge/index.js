'use strict';
// Wallet-session bridge stand-in (WalletConnect v1 relay): JSON text frames
// {topic, type: "pub"|"sub"|"ack", payload, silent}. "sub" registers the socket for the topic and
// hands it what was queued there; "pub" goes to the topic's subscribers, or waits in a bounded
// per-topic queue until its time to live runs out. Anything else is ignored.
const https = require('https');
const { WebSocketServer } = require('ws');
const H = require('../gateway/http');

const MAX_TOPIC = 256;
const MAX_PAYLOAD = 256 * 1024;
const MAX_TOPICS_QUEUED = 10000;
const DEFAULTS = { ttlMs: 10 * 60 * 1000, maxQueue: 100 };

class Hub {
  constructor(options, now = Date.now) {
    this.ttlMs = options.ttlMs;
    this.maxQueue = options.maxQueue;
    this.now = now;
    this.subscribers = new Map(); // topic -> Set of sockets
    this.queues = new Map(); // topic -> [{frame, expires}]
    this.sockets = new Set();
    this.stats = { received: 0, delivered: 0, queued: 0, expired: 0, overflowed: 0, ignored: 0 };
  }

  attach(socket) {
    this.sockets.add(socket);
    socket.topics = new Set();
    socket.on('message', (data, isBinary) => this.receive(socket, data, isBinary));
    socket.on('close', () => this.detach(socket));
    socket.on('error', () => {});
  }

  detach(socket) {
    this.sockets.delete(socket);
    for (const topic of socket.topics) {
      const set = this.subscribers.get(topic);
      if (!set) continue;
      set.delete(socket);
      if (set.size === 0) this.subscribers.delete(topic);
    }
    socket.topics.clear();
  }

  receive(socket, data, isBinary) {
    this.stats.received += 1;
    const msg = isBinary ? null : parse(data.toString('utf8'));
    if (!msg) { this.stats.ignored += 1; return; }
    if (msg.type === 'sub') this.subscribe(socket, msg.topic);
    else if (msg.type === 'pub') this.publish(msg);
    // "ack" needs nothing from a relay without delivery guarantees.
  }

  subscribe(socket, topic) {
    if (!this.subscribers.has(topic)) this.subscribers.set(topic, new Set());
    this.subscribers.get(topic).add(socket);
    socket.topics.add(topic);
    const queue = this.live(topic);
    this.queues.delete(topic);
    for (const item of queue) this.send(socket, item.frame);
  }

  publish(msg) {
    const frame = JSON.stringify({ topic: msg.topic, type: 'pub', payload: msg.payload, silent: !!msg.silent });
    // A subscriber whose socket is already closing does not count: the message waits instead.
    let sent = 0;
    for (const s of this.subscribers.get(msg.topic) || []) sent += this.send(s, frame) ? 1 : 0;
    if (sent > 0) return;
    const queue = this.live(msg.topic);
    if (!this.queues.has(msg.topic) && this.queues.size >= MAX_TOPICS_QUEUED) this.sweep();
    if (!this.queues.has(msg.topic) && this.queues.size >= MAX_TOPICS_QUEUED) {
      this.stats.overflowed += 1;
      return;
    }
    queue.push({ frame, expires: this.now() + this.ttlMs });
    while (queue.length > this.maxQueue) { queue.shift(); this.stats.overflowed += 1; }
    this.queues.set(msg.topic, queue);
    this.stats.queued += 1;
  }

  // The topic's queue without the messages whose time to live has run out.
  live(topic) {
    const queue = this.queues.get(topic) || [];
    const now = this.now();
    const kept = queue.filter((m) => m.expires > now);
    this.stats.expired += queue.length - kept.length;
    if (kept.length) this.queues.set(topic, kept);
    else this.queues.delete(topic);
    return kept;
  }

  sweep() {
    for (const topic of [...this.queues.keys()]) this.live(topic);
  }

  send(socket, frame) {
    if (socket.readyState !== 1) return false;
    socket.send(frame);
    this.stats.delivered += 1;
    return true;
  }

  dropAll() {
    const n = this.sockets.size;
    for (const s of [...this.sockets]) s.terminate();
    return n;
  }

  state() {
    this.sweep();
    const queues = {};
    for (const [t, q] of this.queues) queues[t] = q.length;
    const subscribers = {};
    for (const [t, s] of this.subscribers) subscribers[t] = s.size;
    return { sockets: this.sockets.size, ttlMs: this.ttlMs, maxQueue: this.maxQueue, subscribers, queues, stats: this.stats };
  }
}

function parse(text) {
  let m;
  try { m = JSON.parse(text); } catch { return null; }
  if (!m || typeof m !== 'object' || Array.isArray(m)) return null;
  if (typeof m.topic !== 'string' || m.topic.length === 0 || m.topic.length > MAX_TOPIC) return null;
  if (!['pub', 'sub', 'ack'].includes(m.type)) return null;
  if (m.type === 'pub' && (typeof m.payload !== 'string' || m.payload.length > MAX_PAYLOAD)) return null;
  return m;
}

exports.Hub = Hub;

// ctx.bridge (optional, for tests): {ttlMs, maxQueue, now (a clock in ms)}.
exports.start = async (ctx) => {
  const log = ctx.log || (() => {});
  const options = { ...DEFAULTS, ...(ctx.bridge || {}) };
  const hub = new Hub(options, options.now || Date.now);
  const wssList = [];
  const sweeper = setInterval(() => hub.sweep(), 10000);
  sweeper.unref();

  const handleAdmin = async (req, res, cmd) => {
    if (req.method === 'GET' && cmd === 'state') { H.sendJson(res, 200, hub.state()); return; }
    if (req.method !== 'POST') throw new H.HttpError(405, 'admin commands are POSTs');
    const body = H.parseObject(await H.readBody(req));
    if (cmd === 'drop') { H.sendJson(res, 200, { ok: true, dropped: hub.dropAll() }); return; }
    if (cmd === 'reset') { hub.queues.clear(); H.sendJson(res, 200, { ok: true }); return; }
    if (cmd === 'config') {
      hub.ttlMs = H.intOption(body, 'ttlMs', { min: 1, fallback: hub.ttlMs });
      hub.maxQueue = H.intOption(body, 'maxQueue', { min: 1, max: 100000, fallback: hub.maxQueue });
      H.sendJson(res, 200, { ok: true });
      return;
    }
    throw new H.HttpError(404, `no admin command ${cmd}`);
  };

  const route = (admin) => async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (admin && url.pathname.startsWith('/admin/')) return handleAdmin(req, res, url.pathname.slice(7));
    if (url.pathname === '/hello') { H.sendText(res, 200, 'Hello World, this is the Veyra dev bridge'); return; }
    throw new H.HttpError(404, 'not found');
  };
  const attachWs = (server) => {
    const wss = new WebSocketServer({ server, maxPayload: MAX_PAYLOAD * 2 });
    wss.on('connection', (socket) => hub.attach(socket));
    wss.on('error', () => {});
    wssList.push(wss);
  };

  const plain = H.createServer(route(true), log);
  attachWs(plain);
  const port = await H.listen(plain);
  // The game counts a session request as live for this long (less a margin) before it makes a fresh one.
  const settings = { bridgeAddress: `ws://127.0.0.1:${port}`, bridgeTtlSeconds: Math.max(1, Math.floor(hub.ttlMs / 1000)) };
  let secure = null;
  if (ctx.tls && ctx.tls.cert && ctx.tls.key) {
    secure = https.createServer({ cert: ctx.tls.cert, key: ctx.tls.key }, H.handler(route(false), log));
    attachWs(secure);
    settings.bridgeAddressTls = `wss://127.0.0.1:${await H.listen(secure)}`;
  }
  log(`bridge ${settings.bridgeAddress}${secure ? ` and ${settings.bridgeAddressTls}` : ''}`);
  return {
    settings,
    admin: `http://127.0.0.1:${port}/admin`,
    hub,
    stop: async () => {
      clearInterval(sweeper);
      hub.dropAll();
      for (const w of wssList) w.close();
      await H.close(plain);
      if (secure) await H.close(secure);
    },
  };
};
