'use strict';
// Reference wallet app for v2 sessions: @walletconnect/sign-client as the wallet. It pairs with a
// "wc:...@2" URI, answers proposals by its mode, signs personal_sign requests (see signature.js) and
// plays the wallet-side faults the admin endpoint asks for. Runs in its own guarded process (v2-main.js).
const path = require('path');
const { personalSignature } = require('./signature');

const MODES = ['approve', 'reject', 'ignore'];
const ADDRESS = /^0x[0-9a-fA-F]{40}$/;
const CAIP2 = /^eip155:[0-9]{1,10}$/;
const USER_REJECTED = { code: 5000, message: 'User rejected.' };
const USER_DISCONNECTED = { code: 6000, message: 'User disconnected.' };
const UNSUPPORTED_METHOD = { code: 5101, message: 'Unsupported methods.' };
const UNAUTHORIZED_ACCOUNT = { code: 4100, message: 'The requested account has not been authorized.' };
const MAX_LOG = 50;
const ACK_WAIT_MS = 1000;

class BadCommand extends Error {}

const short = (topic) => String(topic || '').slice(0, 8);
const sleep = (ms) => new Promise((r) => { const t = setTimeout(r, ms); t.unref(); });
const union = (...lists) => [...new Set(lists.flat().filter((x) => typeof x === 'string'))];
const push = (list, item) => { list.push(item); if (list.length > MAX_LOG) list.shift(); };

class V2Wallet {
  constructor({ relayUrl, storageDir, account, base = '', log = () => {} }) {
    this.relayUrl = relayUrl;
    this.storageDir = storageDir;
    this.defaultAccount = account;
    this.base = base;
    this.log = log;
    this.config = this.defaults();
    this.requests = [];
    this.opened = [];
    this.proposals = [];
    this.ended = [];
  }

  defaults() {
    return { mode: 'approve', delayMs: 0, account: this.defaultAccount, chainId: null, refuseNext: 0 };
  }

  async init() {
    const { SignClient } = require('@walletconnect/sign-client');
    this.client = await SignClient.init({
      relayUrl: this.relayUrl,
      projectId: 'local',
      telemetryEnabled: false,
      logger: process.env.VEYRA_WALLET_V2_LOG || 'silent',
      storageOptions: { database: path.join(this.storageDir, 'wallet-v2') },
      metadata: {
        name: 'Veyra Reference Wallet',
        description: 'The dev stack wallet app (v2 sessions)',
        url: this.base || 'http://127.0.0.1',
        icons: [`${this.base}/icon.png`],
      },
    });
    const c = this.client;
    this.clientId = await c.core.crypto.getClientId();
    c.on('session_proposal', (e) => this.guarded('proposal', () => this.onProposal(e)));
    c.on('session_request', (e) => this.guarded('request', () => this.onRequest(e)));
    c.on('session_delete', ({ topic }) => push(this.ended, { at: Date.now(), topic: short(topic), by: 'dapp' }));
  }

  guarded(what, fn) {
    Promise.resolve().then(fn).catch((e) => this.log(`${what} failed: ${e.message}`));
  }

  async onProposal({ id, params }) {
    const entry = { at: Date.now(), id, peer: params.proposer && params.proposer.metadata ? params.proposer.metadata.name : null, outcome: 'pending' };
    push(this.proposals, entry);
    const { mode, delayMs } = this.config;
    if (delayMs) await sleep(delayMs);
    if (mode === 'ignore') { entry.outcome = 'ignored'; return; }
    if (mode === 'reject') {
      await this.client.reject({ id, reason: USER_REJECTED });
      entry.outcome = 'rejected';
      return;
    }
    const ns = (k) => (params[k] && params[k].eip155) || {};
    const req = ns('requiredNamespaces');
    const opt = ns('optionalNamespaces');
    let chains = union(req.chains || [], opt.chains || []).filter((ch) => CAIP2.test(ch));
    if (this.config.chainId) chains = [`eip155:${this.config.chainId}`];
    if (chains.length === 0) {
      await this.client.reject({ id, reason: { code: 5100, message: 'Unsupported chains.' } });
      entry.outcome = 'rejected: no eip155 chain';
      return;
    }
    const account = this.config.account;
    const namespaces = {
      eip155: {
        chains,
        accounts: chains.map((ch) => `${ch}:${account}`),
        methods: union(req.methods || [], opt.methods || []),
        events: union(req.events || [], opt.events || []),
      },
    };
    const { topic } = await this.client.approve({ id, namespaces });
    entry.outcome = 'approved';
    entry.session = short(topic);
  }

  async onRequest({ topic, id, params }) {
    const { request, chainId } = params;
    const entry = { at: Date.now(), session: short(topic), id, method: request.method, chainId, outcome: 'pending' };
    push(this.requests, entry);
    if (this.config.delayMs) await sleep(this.config.delayMs);
    let answer;
    if (this.config.refuseNext > 0) {
      this.config.refuseNext -= 1;
      answer = { error: USER_REJECTED };
    } else {
      answer = this.answer(topic, request);
    }
    entry.outcome = answer.error ? `refused ${answer.error.code}` : 'answered';
    await this.client.respond({ topic, response: { id, jsonrpc: '2.0', ...answer } });
  }

  answer(topic, request) {
    const session = this.client.session.get(topic);
    const accounts = (session.namespaces.eip155 || { accounts: [] }).accounts.map((a) => a.split(':')[2].toLowerCase());
    const p = Array.isArray(request.params) ? request.params : [];
    const signAs = (address, data) => {
      if (!accounts.includes(String(address).toLowerCase())) return { error: UNAUTHORIZED_ACCOUNT };
      return { result: personalSignature(address, data) };
    };
    switch (request.method) {
      case 'personal_sign': return signAs(p[1], p[0]);
      case 'eth_sign': return signAs(p[0], p[1]);
      case 'eth_signTypedData':
      case 'eth_signTypedData_v3':
      case 'eth_signTypedData_v4': return signAs(p[0], typeof p[1] === 'string' ? p[1] : JSON.stringify(p[1]));
      default: return { error: UNSUPPORTED_METHOD };
    }
  }

  async open(uri) {
    const m = /^wc:([0-9a-fA-F]{1,128})@2(?:\?(.*))?$/.exec(uri);
    if (!m) throw new BadCommand('malformed wc:...@2 URI');
    const query = new URLSearchParams(m[2] || '');
    const entry = { at: Date.now(), pairing: short(m[1]), outcome: 'pending' };
    push(this.opened, entry);
    if (!query.get('symKey')) {
      // A bare "wc:<topic>@2" only brings the wallet to the front.
      const known = this.client.pairing.getAll().some((p) => p.topic === m[1]);
      entry.outcome = 'focused';
      return { ok: true, focused: short(m[1]), known };
    }
    try {
      await this.client.pair({ uri });
    } catch (e) {
      entry.outcome = `error: ${e.message}`;
      throw new BadCommand(`cannot pair: ${e.message}`);
    }
    entry.outcome = 'paired';
    return { ok: true, pairing: short(m[1]) };
  }

  sessions() { return this.client.session.getAll(); }

  pick(body) {
    const all = this.sessions();
    if (body.session === undefined) return all;
    const found = all.filter((s) => short(s.topic) === String(body.session) || s.topic === body.session);
    if (!found.length) throw new BadCommand(`no session ${body.session}`);
    return found;
  }

  // A new namespace with `chain` first and `account` on every chain, announced by an update.
  async moveTo(s, chain, account) {
    const ns = s.namespaces.eip155;
    const chains = [chain, ...ns.chains.filter((c) => c !== chain)];
    const namespaces = { ...s.namespaces, eip155: { ...ns, chains, accounts: chains.map((c) => `${c}:${account}`) } };
    const { acknowledged } = await this.client.update({ topic: s.topic, namespaces });
    // A dapp that has gone away never answers: report that instead of waiting for it.
    let timer;
    const late = new Promise((r) => { timer = setTimeout(() => r(false), ACK_WAIT_MS); });
    try {
      return await Promise.race([acknowledged().then(() => true), late]);
    } finally { clearTimeout(timer); }
  }

  async changeChain(body) {
    if (!Number.isInteger(body.chainId) || body.chainId < 1) throw new BadCommand('"chainId" must be a positive integer');
    const chain = `eip155:${body.chainId}`;
    const done = await Promise.all(this.pick(body).map(async (s) => {
      const account = s.namespaces.eip155.accounts[0].split(':')[2];
      const acknowledged = await this.moveTo(s, chain, account);
      await this.client.emit({ topic: s.topic, event: { name: 'chainChanged', data: body.chainId }, chainId: chain });
      return { session: short(s.topic), acknowledged };
    }));
    return { ok: true, changed: done };
  }

  async changeAccount(body) {
    if (!ADDRESS.test(body.account || '')) throw new BadCommand('"account" must be a 0x address');
    const done = await Promise.all(this.pick(body).map(async (s) => {
      const chain = s.namespaces.eip155.chains[0];
      const acknowledged = await this.moveTo(s, chain, body.account);
      await this.client.emit({ topic: s.topic, event: { name: 'accountsChanged', data: [body.account] }, chainId: chain });
      return { session: short(s.topic), acknowledged };
    }));
    return { ok: true, changed: done };
  }

  async end(body) {
    const done = [];
    for (const s of this.pick(body)) {
      await this.client.disconnect({ topic: s.topic, reason: USER_DISCONNECTED });
      push(this.ended, { at: Date.now(), topic: short(s.topic), by: 'wallet' });
      done.push(short(s.topic));
    }
    return { ok: true, ended: done };
  }

  // Cuts the relay socket under the client, as a network loss would; the client reconnects by itself.
  drop() {
    const conn = this.client.core.relayer.provider.connection;
    const socket = conn && conn.socket;
    if (!socket) return { ok: true, dropped: 0 };
    if (typeof socket.terminate === 'function') socket.terminate();
    else socket.close();
    return { ok: true, dropped: 1 };
  }

  setMode(body) {
    const next = { ...this.config };
    if (body.mode !== undefined) {
      if (!MODES.includes(body.mode)) throw new BadCommand(`"mode" must be one of ${MODES.join(', ')}`);
      next.mode = body.mode;
    }
    if (body.account !== undefined) {
      if (!ADDRESS.test(body.account)) throw new BadCommand('"account" must be a 0x address');
      next.account = body.account;
    }
    if (body.chainId !== undefined) {
      if (body.chainId !== null && (!Number.isInteger(body.chainId) || body.chainId < 1)) throw new BadCommand('"chainId" must be a positive integer or null');
      next.chainId = body.chainId;
    }
    this.config = next;
    return { ok: true };
  }

  setDelay(body) {
    if (!Number.isInteger(body.ms) || body.ms < 0 || body.ms > 600000) throw new BadCommand('"ms" must be an integer in [0, 600000]');
    this.config.delayMs = body.ms;
    return { ok: true };
  }

  refuse(body) {
    const count = body.count === undefined ? 1 : body.count;
    if (!Number.isInteger(count) || count < 0 || count > 1000) throw new BadCommand('"count" must be an integer in [0, 1000]');
    this.config.refuseNext = count;
    return { ok: true };
  }

  async reset() {
    for (const s of this.sessions()) {
      try { await this.client.disconnect({ topic: s.topic, reason: USER_DISCONNECTED }); } catch { /* already gone */ }
    }
    this.config = this.defaults();
    this.requests = [];
    this.opened = [];
    this.proposals = [];
    this.ended = [];
    return { ok: true };
  }

  // What the wallet holds and saw, without keys: topics cut to 8 characters.
  state(extra = {}) {
    const sessions = this.client ? this.sessions().map((s) => ({
      topic: short(s.topic),
      peer: s.peer && s.peer.metadata ? s.peer.metadata.name : null,
      chains: s.namespaces.eip155 ? s.namespaces.eip155.chains : [],
      accounts: s.namespaces.eip155 ? s.namespaces.eip155.accounts : [],
      methods: s.namespaces.eip155 ? s.namespaces.eip155.methods : [],
      events: s.namespaces.eip155 ? s.namespaces.eip155.events : [],
      expiry: s.expiry,
      acknowledged: s.acknowledged,
    })) : [];
    return {
      ...this.config,
      relayUrl: this.relayUrl,
      clientId: this.clientId,
      relayConnected: !!(this.client && this.client.core.relayer.connected),
      sessions,
      proposals: this.proposals,
      lastRequests: this.requests,
      opened: this.opened,
      ended: this.ended,
      ...extra,
    };
  }

  async close() {
    if (this.client) await this.client.core.relayer.transportClose().catch(() => {});
  }
}

module.exports = { V2Wallet, BadCommand };
