'use strict';
// The relay's routing: topics, subscriptions, a mailbox that keeps every publish for its ttl, and
// "irn_subscription" deliveries that are sent again until the receiving client acks them.
const crypto = require('crypto');
const { rawTopLevelId } = require('./rawid');

const MAX_TOPIC = 256;
const MAX_TOPICS_PER_BATCH = 1000;
const MAX_PER_TOPIC = 1000;
const MAX_TOPICS = 10000;
const MAX_TTL_SECONDS = 30 * 86400;
const PROPOSE_TAG = 1100;
const APPROVE_RESPONSE_TAG = 1101;
const SETTLE_TAG = 1102;

const ERR = {
  parse: -32700, request: -32600, method: -32601, params: -32602,
};

const subscriptionId = (topic, clientId) => crypto.createHash('sha256').update(topic + clientId).digest('hex');
const short = (topic) => topic.slice(0, 8);

class RpcError extends Error {
  constructor(code, message) { super(message); this.code = code; }
}

class Hub {
  constructor({ now = Date.now, ttlCapMs = MAX_TTL_SECONDS * 1000, redeliverMs = 5000, log = () => {} } = {}) {
    this.now = now;
    this.ttlCapMs = ttlCapMs;
    this.redeliverMs = redeliverMs;
    this.delayMs = 0;
    this.log = log;
    this.sockets = new Set();
    this.topics = new Map(); // topic -> Set of sockets subscribed
    this.mailbox = new Map(); // topic -> [message]
    this.nextSeq = 1;
    this.lastRelayId = 0;
    this.anon = 0;
    this.timers = new Set();
    this.down = null; // {clientId (undefined: everyone), until}: an outage the admin asked for
    this.auth = { ok: 0, failed: 0, missing: 0, reasons: {} };
    this.lastClientId = null;
    this.stats = {
      frames: 0, published: 0, delivered: 0, redelivered: 0, acked: 0, expired: 0, overflowed: 0,
      parseErrors: 0, invalidRequests: 0, unknownMethods: 0, refusedConnections: 0,
    };
  }

  // Relay ids of deliveries: increasing numbers below 2^53, as the reference relay sends them.
  relayId() {
    this.lastRelayId = Math.max(this.lastRelayId + 1, this.now() * 1000);
    return this.lastRelayId;
  }

  // False (and the socket closed) while an outage covers this client.
  attach(socket, authResult) {
    if (this.down && this.now() < this.down.until && (this.down.clientId === undefined || this.down.clientId === authResult.clientId)) {
      this.stats.refusedConnections += 1;
      socket.on('error', () => {});
      socket.close(1013, 'relay unavailable');
      return false;
    }
    socket.clientId = authResult.clientId || `anonymous-${++this.anon}`;
    socket.auth = authResult;
    socket.subs = new Map(); // topic -> subscription id
    socket.pending = new Map(); // relay id -> {message, timer}
    socket.alive = true;
    this.sockets.add(socket);
    if (authResult.ok) this.auth.ok += 1;
    else if (authResult.reason === 'no token') this.auth.missing += 1;
    else this.auth.failed += 1;
    this.auth.reasons[authResult.reason] = (this.auth.reasons[authResult.reason] || 0) + 1;
    this.lastClientId = socket.clientId;
    socket.on('message', (data, isBinary) => this.receive(socket, data, isBinary));
    socket.on('pong', () => { socket.alive = true; });
    socket.on('close', () => this.detach(socket));
    socket.on('error', () => {});
    return true;
  }

  detach(socket) {
    if (!this.sockets.delete(socket)) return;
    for (const topic of socket.subs.keys()) this.removeSubscriber(topic, socket);
    socket.subs.clear();
    for (const p of socket.pending.values()) clearTimeout(p.timer);
    socket.pending.clear();
  }

  removeSubscriber(topic, socket) {
    const set = this.topics.get(topic);
    if (!set) return;
    set.delete(socket);
    if (set.size === 0) this.topics.delete(topic);
  }

  receive(socket, data, isBinary) {
    this.stats.frames += 1;
    if (isBinary) { this.reply(socket, 'null', { error: { code: ERR.request, message: 'binary frames are not JSON-RPC' } }); return; }
    const text = data.toString('utf8');
    let msg;
    try { msg = JSON.parse(text); } catch {
      this.stats.parseErrors += 1;
      this.reply(socket, 'null', { error: { code: ERR.parse, message: 'Parse error' } });
      return;
    }
    if (!msg || typeof msg !== 'object' || Array.isArray(msg)) {
      this.stats.invalidRequests += 1;
      this.reply(socket, 'null', { error: { code: ERR.request, message: 'Invalid Request' } });
      return;
    }
    const rawId = rawTopLevelId(text);
    if (msg.method === undefined) { this.acked(socket, msg); return; }
    if (typeof msg.method !== 'string' || (msg.id !== undefined && typeof msg.id !== 'string' && typeof msg.id !== 'number')) {
      this.stats.invalidRequests += 1;
      this.reply(socket, rawId || 'null', { error: { code: ERR.request, message: 'Invalid Request' } });
      return;
    }
    try {
      const result = this.call(socket, msg.method, msg.params);
      if (rawId !== null) this.reply(socket, rawId, { result });
    } catch (caught) {
      let e = caught;
      if (!(e instanceof RpcError)) {
        this.log('internal error:', e.stack || e.message);
        e = new RpcError(-32603, 'Internal error');
      }
      if (e.code === ERR.method) this.stats.unknownMethods += 1;
      else this.stats.invalidRequests += 1;
      if (rawId !== null) this.reply(socket, rawId, { error: { code: e.code, message: e.message } });
    }
  }

  reply(socket, rawId, body) {
    if (socket.readyState !== 1) return;
    const rest = JSON.stringify({ jsonrpc: '2.0', ...body }).slice(1);
    socket.send(`{"id":${rawId},${rest}`);
  }

  // A response to one of our deliveries; anything else without a method is ignored.
  acked(socket, msg) {
    if (typeof msg.id !== 'number' || !socket.pending.has(msg.id)) return;
    const p = socket.pending.get(msg.id);
    clearTimeout(p.timer);
    this.timers.delete(p.timer);
    socket.pending.delete(msg.id);
    if (msg.error !== undefined) return; // refused: it stays unacked and goes again on resubscribe
    p.message.acked.add(socket.clientId);
    for (const [id, other] of socket.pending) {
      if (other.message !== p.message) continue;
      clearTimeout(other.timer);
      socket.pending.delete(id);
    }
    this.stats.acked += 1;
  }

  call(socket, method, params) {
    const p = params && typeof params === 'object' && !Array.isArray(params) ? params : null;
    const need = (cond, what) => { if (!cond) throw new RpcError(ERR.params, `Invalid params: ${what}`); };
    switch (method) {
      case 'irn_subscribe':
        need(p && validTopic(p.topic), 'topic');
        return this.subscribe(socket, p.topic);
      case 'irn_batchSubscribe':
        need(p && validTopics(p.topics), 'topics');
        return p.topics.map((t) => this.subscribe(socket, t));
      case 'irn_unsubscribe':
        need(p && validTopic(p.topic), 'topic');
        this.unsubscribe(socket, p.topic);
        return true;
      case 'irn_batchUnsubscribe':
        need(p && Array.isArray(p.subscriptions) && p.subscriptions.length <= MAX_TOPICS_PER_BATCH
          && p.subscriptions.every((s) => s && validTopic(s.topic)), 'subscriptions');
        for (const s of p.subscriptions) this.unsubscribe(socket, s.topic);
        return true;
      case 'irn_publish':
        need(p && validTopic(p.topic), 'topic');
        need(validMessage(p.message), 'message');
        need(validTtl(p.ttl), 'ttl');
        need(p.tag === undefined || (Number.isInteger(p.tag) && p.tag >= 0), 'tag');
        this.publish(socket, p.topic, p.message, p.ttl, p.tag || 0);
        return true;
      case 'wc_proposeSession':
        need(p && validTopic(p.pairingTopic), 'pairingTopic');
        need(validMessage(p.sessionProposal), 'sessionProposal');
        need(p.ttl === undefined || validTtl(p.ttl), 'ttl');
        this.subscribe(socket, p.pairingTopic);
        this.publish(socket, p.pairingTopic, p.sessionProposal, p.ttl || 300, PROPOSE_TAG);
        return true;
      case 'wc_approveSession':
        need(p && validTopic(p.pairingTopic) && validTopic(p.sessionTopic), 'topics');
        need(validMessage(p.sessionProposalResponse) && validMessage(p.sessionSettlementRequest), 'envelopes');
        need(p.ttl === undefined || validTtl(p.ttl), 'ttl');
        this.subscribe(socket, p.sessionTopic);
        this.publish(socket, p.pairingTopic, p.sessionProposalResponse, p.ttl || 300, APPROVE_RESPONSE_TAG);
        this.publish(socket, p.sessionTopic, p.sessionSettlementRequest, p.ttl || 300, SETTLE_TAG);
        return true;
      case 'irn_fetchMessages':
        need(p && validTopic(p.topic), 'topic');
        return { messages: this.fetch(socket, p.topic), hasMore: false };
      case 'irn_batchFetchMessages':
        need(p && validTopics(p.topics), 'topics');
        return { messages: p.topics.flatMap((t) => this.fetch(socket, t)), hasMore: false };
      default:
        throw new RpcError(ERR.method, 'Method not found');
    }
  }

  subscribe(socket, topic) {
    const id = subscriptionId(topic, socket.clientId);
    socket.subs.set(topic, id);
    if (!this.topics.has(topic)) this.topics.set(topic, new Set());
    this.topics.get(topic).add(socket);
    // A (re)subscription gets what it has not acked yet, including deliveries still in flight.
    for (const m of this.live(topic)) {
      if (m.from === socket.clientId || m.acked.has(socket.clientId)) continue;
      this.deliver(socket, m);
    }
    return id;
  }

  unsubscribe(socket, topic) {
    socket.subs.delete(topic);
    this.removeSubscriber(topic, socket);
    for (const [id, p] of socket.pending) {
      if (p.message.topic !== topic) continue;
      clearTimeout(p.timer);
      socket.pending.delete(id);
    }
  }

  publish(socket, topic, message, ttlSeconds, tag) {
    this.stats.published += 1;
    const now = this.now();
    const m = {
      seq: this.nextSeq++, topic, message, tag, publishedAt: now, from: socket.clientId,
      expires: now + Math.min(ttlSeconds * 1000, this.ttlCapMs), acked: new Set(),
    };
    const queue = this.live(topic);
    if (!this.mailbox.has(topic) && this.mailbox.size >= MAX_TOPICS) this.sweep();
    if (this.mailbox.has(topic) || this.mailbox.size < MAX_TOPICS) {
      queue.push(m);
      while (queue.length > MAX_PER_TOPIC) { queue.shift(); this.stats.overflowed += 1; }
      this.mailbox.set(topic, queue);
    } else {
      this.stats.overflowed += 1;
    }
    for (const s of this.topics.get(topic) || []) {
      if (s.clientId !== socket.clientId) this.deliver(s, m);
    }
  }

  fetch(socket, topic) {
    return this.live(topic)
      .filter((m) => m.from !== socket.clientId)
      .map((m) => ({ topic: m.topic, message: m.message, publishedAt: m.publishedAt, tag: m.tag, attestation: '' }));
  }

  deliver(socket, m, again = false) {
    const send = () => {
      if (socket.readyState !== 1 || !socket.subs.has(m.topic) || m.acked.has(socket.clientId)) return;
      if (m.expires <= this.now()) return;
      const id = this.relayId();
      socket.send(JSON.stringify({
        id, jsonrpc: '2.0', method: 'irn_subscription',
        params: {
          id: socket.subs.get(m.topic),
          data: { topic: m.topic, message: m.message, publishedAt: m.publishedAt, tag: m.tag, attestation: '' },
        },
      }));
      if (again) this.stats.redelivered += 1;
      else this.stats.delivered += 1;
      const timer = this.later(this.redeliverMs, () => {
        if (!socket.pending.delete(id)) return;
        this.deliver(socket, m, true);
      });
      socket.pending.set(id, { message: m, timer });
    };
    if (this.delayMs > 0) this.later(this.delayMs, send);
    else send();
  }

  later(ms, fn) {
    const t = setTimeout(() => { this.timers.delete(t); fn(); }, ms);
    t.unref();
    this.timers.add(t);
    return t;
  }

  live(topic) {
    const queue = this.mailbox.get(topic) || [];
    const now = this.now();
    const kept = queue.filter((m) => m.expires > now);
    this.stats.expired += queue.length - kept.length;
    if (kept.length) this.mailbox.set(topic, kept);
    else this.mailbox.delete(topic);
    return kept;
  }

  sweep() { for (const topic of [...this.mailbox.keys()]) this.live(topic); }

  // Sockets that missed the last ping are gone; the others get a new one.
  ping() {
    for (const s of this.sockets) {
      if (!s.alive) { s.terminate(); continue; }
      s.alive = false;
      try { s.ping(); } catch { /* closing */ }
    }
  }

  // Terminates the client's sockets (every socket without a client id); with downMs, new sockets
  // of the same clients are refused for that long.
  drop(clientId, downMs = 0) {
    this.down = downMs > 0 ? { clientId, until: this.now() + downMs } : null;
    let n = 0;
    for (const s of [...this.sockets]) {
      if (clientId !== undefined && s.clientId !== clientId) continue;
      s.terminate();
      n += 1;
    }
    return n;
  }

  reset() {
    this.mailbox.clear();
    this.delayMs = 0;
    this.down = null;
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
  }

  close() {
    this.drop();
    this.reset();
  }

  // Counts and client ids only: no envelopes, and topics cut to their first 8 characters.
  state() {
    this.sweep();
    const queued = {};
    for (const [t, q] of this.mailbox) queued[short(t)] = q.length;
    let subscriptions = 0;
    for (const s of this.sockets) subscriptions += s.subs.size;
    const clients = [...this.sockets].map((s) => ({
      clientId: s.clientId, auth: s.auth.reason, subscriptions: s.subs.size, unacked: s.pending.size,
    }));
    return {
      connections: this.sockets.size, subscriptions, topics: this.topics.size, queued,
      auth: this.auth, lastClientId: this.lastClientId, clients,
      config: { ttlCapMs: this.ttlCapMs, delayMs: this.delayMs, redeliverMs: this.redeliverMs },
      outage: this.down && this.down.until > this.now()
        ? { clientId: this.down.clientId || null, remainingMs: this.down.until - this.now() } : null,
      stats: this.stats,
    };
  }
}

function validTopic(t) { return typeof t === 'string' && t.length > 0 && t.length <= MAX_TOPIC; }
function validTopics(ts) { return Array.isArray(ts) && ts.length <= MAX_TOPICS_PER_BATCH && ts.every(validTopic); }
function validMessage(m) { return typeof m === 'string' && m.length > 0; }
function validTtl(t) { return Number.isInteger(t) && t > 0 && t <= MAX_TTL_SECONDS; }

module.exports = { Hub, subscriptionId, ERR };
