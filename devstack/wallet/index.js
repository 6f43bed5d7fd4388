'use strict';
// Reference wallet app: @walletconnect/client acting as the wallet. The game's URL opener POSTs the
// "wc:" connection URI to /open; the wallet joins the session through the URI's bridge and approves
// (configured accounts and chain id) or rejects, as the admin endpoint says. A "wc:...@2" URI goes to
// the v2 wallet (v2.js), a process of its own, so one opener address serves both protocols.
const path = require('path');
const { fork } = require('child_process');
const tls = require('tls');
const H = require('../gateway/http');
const { loadChain } = require('../fixture');

// The client's socket transport opens its bridge sockets with the `ws` package, without TLS options.
// Wrapping that class (before the client is first loaded) lets it trust the stack's own CA for wss
// bridges, and lets stop() find every socket it opened.
const extraCas = [];
const openSockets = new Set();
function wrapTransportWebSocket() {
  const transportDir = path.dirname(require.resolve('@walletconnect/socket-transport'));
  const wsPath = require.resolve('ws', { paths: [transportDir] });
  const RealWebSocket = require(wsPath);
  if (RealWebSocket.trustsStackCa) return;
  class StackWebSocket extends RealWebSocket {
    constructor(address, protocols, options) {
      const extra = extraCas.length ? { ca: [...tls.rootCertificates, ...extraCas] } : {};
      super(address, protocols, { ...extra, ...(options || {}) });
      openSockets.add(this);
      this.on('close', () => openSockets.delete(this));
      this.on('error', () => {});
    }
  }
  StackWebSocket.trustsStackCa = true;
  require.cache[wsPath].exports = StackWebSocket;
}
wrapTransportWebSocket();
const WalletConnect = require('@walletconnect/client').default;

const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]', '::1']);
const MODES = ['approve', 'reject', 'ignore'];
const ADDRESS = /^0x[0-9a-fA-F]{40}$/;

// Stops a connector for good: no more sockets, no reconnect timers. The graceful form lets frames
// already handed to the socket (a rejection, the ending session update) reach the bridge first.
function closeConnector(connector, { hard = false } = {}) {
  const t = connector && connector._transport;
  if (!t) return;
  t._socketCreate = () => {};
  for (const s of [t._socket, t._nextSocket]) {
    if (!s) continue;
    s.onclose = () => {};
    s.onmessage = () => {};
    try {
      if (hard || s.readyState !== 1) s.terminate();
      else s.close();
    } catch { /* already gone */ }
  }
  t._socket = null;
  t._nextSocket = null;
}

// Resolves after the connector's transport has handed its next frame to the socket.
function nextSend(connector) {
  return new Promise((resolve) => {
    const t = connector._transport;
    const original = t.send;
    t.send = function send(...args) {
      t.send = original;
      original.apply(t, args);
      resolve();
    };
  });
}

// The "wc:" URI from a POST body: the URI as text, {"uri": ...}, or a wallet deep link carrying it
// in its "uri" query member (metamask://wc?uri=..., https://metamask.app.link/wc?uri=...).
function extractUri(req, buf) {
  const text = buf.toString('utf8').trim();
  let uri = text;
  if (text.startsWith('{')) {
    const body = H.parseObject(buf);
    if (typeof body.uri !== 'string') throw new H.HttpError(400, 'body {"uri": ...} needs a text');
    uri = body.uri.trim();
  }
  if (!uri.startsWith('wc:')) {
    let link;
    try { link = new URL(uri); } catch { throw new H.HttpError(400, 'expected a wc: URI'); }
    const inner = link.searchParams.get('uri');
    if (!inner || !inner.startsWith('wc:')) throw new H.HttpError(400, 'expected a wc: URI');
    uri = inner;
  }
  return uri;
}

function parseWcUri(uri) {
  const m = /^wc:([^@?]+)(?:@([0-9]+))?(?:\?(.*))?$/.exec(uri);
  if (!m) throw new H.HttpError(400, 'malformed wc: URI');
  const out = { topic: decodeURIComponent(m[1]), version: m[2] || '', bridge: null, key: null };
  if (m[3]) {
    const q = new URLSearchParams(m[3]);
    out.bridge = q.get('bridge');
    out.key = q.get('key');
  }
  return out;
}

exports.closeConnector = closeConnector;

// A v2 pairing URI: version 2 with the v2 members (a v1-style "@2" with bridge and key is malformed).
function isV2Uri(uri) {
  const m = /^wc:[^@?]+@2(?:\?(.*))?$/.exec(uri);
  if (!m) return false;
  const q = new URLSearchParams(m[1] || '');
  return m[1] === undefined || q.has('symKey') || q.has('relay-protocol');
}

// Starts the v2 wallet process and resolves with its port; its output goes to this service's log.
function startV2({ relayUrl, stateDir, account, base, caFile, log }) {
  const child = fork(path.join(__dirname, 'v2-main.js'), [], {
    stdio: ['ignore', 'pipe', 'pipe', 'ipc'],
    env: {
      ...process.env,
      VEYRA_RELAY_URL: relayUrl,
      VEYRA_WALLET_STATE: stateDir,
      VEYRA_WALLET_ACCOUNT: account,
      VEYRA_WALLET_BASE: base,
      ...(caFile ? { NODE_EXTRA_CA_CERTS: caFile } : {}),
    },
  });
  for (const stream of [child.stdout, child.stderr]) {
    let rest = '';
    stream.on('data', (d) => {
      const lines = (rest + d.toString('utf8')).split('\n');
      rest = lines.pop();
      for (const l of lines) if (l.trim()) log(l);
    });
  }
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error('the v2 wallet did not start in 15 s')); }, 15000);
    child.once('message', (m) => { clearTimeout(timer); resolve({ child, port: m.port }); });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`the v2 wallet exited with ${code}`)); });
  });
}

function stopV2(v2) {
  if (!v2 || v2.child.exitCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const hard = setTimeout(() => v2.child.kill('SIGKILL'), 3000);
    v2.child.once('exit', () => { clearTimeout(hard); resolve(); });
    v2.child.kill('SIGTERM');
  });
}

// Hands a v2 URI to the v2 wallet's /open and answers with what it said.
async function forwardV2(v2, uri, res) {
  if (!v2 || v2.child.exitCode !== null) throw new H.HttpError(503, 'the v2 wallet is not running (no relay in this stack?)');
  const r = await fetch(`http://127.0.0.1:${v2.port}/open`, { method: 'POST', body: JSON.stringify({ uri }) });
  const body = await r.json();
  H.sendJson(res, r.status, body);
  return body;
}

exports.start = async (ctx) => {
  const log = ctx.log || (() => {});
  const chain = loadChain();
  if (ctx.tls && ctx.tls.ca && !extraCas.some((c) => c.equals(ctx.tls.ca))) extraCas.push(ctx.tls.ca);
  const defaults = () => ({
    mode: 'approve',
    accounts: [chain.labels.player || chain.debugTestWallet],
    chainId: 137,
    rejectMessage: 'User rejected the session',
  });
  let config = defaults();
  let sessions = [];
  let nextId = 1;
  let lastRequest = null;
  let opened = [];
  let base = '';

  const clientMeta = () => ({
    name: 'Veyra Reference Wallet',
    description: 'The dev stack wallet app',
    url: base,
    icons: [`${base}/icon.png`],
  });

  // The wallet registry the game picks its default wallet from: entries by id, in the public registry's
  // shape (name, links, icons). Both wallets' icons are this wallet's own.
  const registry = () => {
    const images = { sm: `${base}/icon.png`, md: `${base}/icon.png`, lg: `${base}/icon.png` };
    return {
      metamask: {
        id: 'metamask',
        name: 'MetaMask',
        homepage: 'https://metamask.io/',
        chains: ['eip155:1', 'eip155:137'],
        mobile: { native: 'metamask:', universal: 'https://metamask.app.link' },
        metadata: { shortName: 'MetaMask', colors: { primary: '#ffffff', secondary: '' } },
        image_url: images,
      },
      trust: {
        id: 'trust',
        name: 'Trust Wallet',
        homepage: 'https://trustwallet.com/',
        chains: ['eip155:1', 'eip155:137'],
        mobile: { native: 'trust:', universal: 'https://link.trustwallet.com' },
        metadata: { shortName: 'Trust', colors: { primary: '#3375BB', secondary: '' } },
        image_url: images,
      },
    };
  };

  const summary = (s) => ({
    id: s.id, status: s.status, handshakeTopic: s.handshakeTopic, bridge: s.bridge, peerId: s.peerId,
    peerMeta: s.peerMeta, requestedChainId: s.requestedChainId, chainId: s.chainId, accounts: s.accounts,
    endedBy: s.endedBy, message: s.message,
  });

  const onRequest = async (s, payload) => {
    const params = (payload.params && payload.params[0]) || {};
    s.peerId = params.peerId || null;
    s.peerMeta = params.peerMeta || null;
    s.requestedChainId = params.chainId === undefined ? null : params.chainId;
    lastRequest = { at: Date.now(), session: s.id, peerId: s.peerId, peerMeta: s.peerMeta, chainId: s.requestedChainId };
    s.mode = config.mode;
    if (config.mode === 'ignore') { s.status = 'ignored'; return; }
    if (config.mode === 'reject') {
      s.status = 'rejected';
      s.message = config.rejectMessage;
      const sent = nextSend(s.connector);
      s.connector.rejectSession({ message: config.rejectMessage });
      await sent;
      closeConnector(s.connector);
      return;
    }
    s.chainId = config.chainId;
    s.accounts = [...config.accounts];
    s.connector.approveSession({ accounts: s.accounts, chainId: s.chainId });
    s.status = 'connected';
  };

  const open = (uri) => {
    const parsed = parseWcUri(uri);
    opened.push({ at: Date.now(), uri: parsed.key ? uri.replace(/key=[0-9a-fA-F]+/, 'key=...') : uri });
    if (opened.length > 200) opened = opened.slice(-200);
    if (!parsed.key && !parsed.bridge) {
      // "wc:<topic>" alone only brings the wallet to the front for a session it already has.
      const known = sessions.find((x) => x.handshakeTopic === parsed.topic);
      return { ok: true, focused: parsed.topic, known: !!known };
    }
    if (parsed.version !== '1') throw new H.HttpError(400, 'only version 1 sessions are served');
    if (!/^[0-9a-fA-F]{64}$/.test(parsed.key || '')) throw new H.HttpError(400, 'the URI needs a 32-byte hex key');
    let bridge;
    try { bridge = new URL(parsed.bridge || ''); } catch { throw new H.HttpError(400, 'the URI needs a bridge address'); }
    if (!['ws:', 'wss:', 'http:', 'https:'].includes(bridge.protocol)) throw new H.HttpError(400, 'unsupported bridge scheme');
    // The wallet only joins bridges of this machine: the stack is loopback-only.
    if (!LOOPBACK.has(bridge.hostname)) throw new H.HttpError(403, `bridge ${bridge.host} is not on loopback`);
    const existing = sessions.find((x) => x.handshakeTopic === parsed.topic && x.status !== 'ended');
    if (existing) return { ok: true, session: existing.id, status: existing.status };
    const s = {
      id: nextId++, status: 'pending', handshakeTopic: parsed.topic, bridge: parsed.bridge, peerId: null,
      peerMeta: null, requestedChainId: null, chainId: null, accounts: [], endedBy: null, message: null,
    };
    try {
      s.connector = new WalletConnect({ uri, clientMeta: clientMeta() });
    } catch (e) {
      throw new H.HttpError(400, `cannot join the session: ${e.message}`);
    }
    s.connector.on('session_request', (error, payload) => {
      if (error) { s.status = 'error'; s.message = String(error.message || error); return; }
      onRequest(s, payload).catch((e) => { s.status = 'error'; s.message = e.message; });
    });
    s.connector.on('call_request', (error, payload) => {
      if (error || !payload) return;
      s.connector.rejectRequest({ id: payload.id, error: { message: `${payload.method} is not supported by the reference wallet` } });
    });
    s.connector.on('disconnect', (error, payload) => {
      if (s.status === 'rejected') return;
      s.status = 'ended';
      if (!s.endedBy) s.endedBy = 'dapp';
      s.message = payload && payload.params && payload.params[0] ? payload.params[0].message : null;
      closeConnector(s.connector);
    });
    sessions.push(s);
    if (sessions.length > 100) {
      for (const old of sessions.slice(0, sessions.length - 100)) closeConnector(old.connector);
      sessions = sessions.slice(-100);
    }
    return { ok: true, session: s.id, status: s.status };
  };

  const pick = (body) => {
    if (body.session === undefined) return sessions.filter((x) => x.status === 'connected');
    const s = sessions.find((x) => x.id === body.session);
    if (!s) throw new H.HttpError(404, `no session ${body.session}`);
    return [s];
  };

  const handleAdmin = async (req, res, cmd) => {
    if (req.method === 'GET' && cmd === 'state') {
      H.sendJson(res, 200, {
        mode: config.mode, accounts: config.accounts, chainId: config.chainId,
        sessions: sessions.map(summary), lastRequest, opened,
      });
      return;
    }
    if (req.method !== 'POST') throw new H.HttpError(405, 'admin commands are POSTs');
    const body = H.parseObject(await H.readBody(req));
    if (cmd === 'mode') {
      const next = { ...config };
      if (body.mode !== undefined) {
        if (!MODES.includes(body.mode)) throw new H.HttpError(400, `"mode" must be one of ${MODES.join(', ')}`);
        next.mode = body.mode;
      }
      if (body.account !== undefined) body.accounts = [body.account];
      if (body.accounts !== undefined) {
        if (!Array.isArray(body.accounts) || body.accounts.length === 0 || !body.accounts.every((a) => ADDRESS.test(a))) {
          throw new H.HttpError(400, '"accounts" must be a non-empty list of 0x addresses');
        }
        next.accounts = [...body.accounts];
      }
      next.chainId = H.intOption(body, 'chainId', { min: 1, max: 0xffffffff, fallback: next.chainId });
      if (body.rejectMessage !== undefined) {
        if (typeof body.rejectMessage !== 'string') throw new H.HttpError(400, '"rejectMessage" must be a text');
        next.rejectMessage = body.rejectMessage;
      }
      config = next;
      H.sendJson(res, 200, { ok: true });
    } else if (cmd === 'kill') {
      const targets = pick(body);
      for (const s of targets) {
        if (s.status !== 'connected') continue;
        s.endedBy = 'wallet';
        await s.connector.killSession(body.message ? { message: String(body.message) } : undefined);
      }
      H.sendJson(res, 200, { ok: true, killed: targets.map((s) => s.id) });
    } else if (cmd === 'update') {
      const chainId = H.intOption(body, 'chainId', { min: 1, max: 0xffffffff });
      const accounts = body.accounts === undefined ? undefined : body.accounts;
      if (accounts !== undefined && (!Array.isArray(accounts) || !accounts.every((a) => ADDRESS.test(a)))) {
        throw new H.HttpError(400, '"accounts" must be a list of 0x addresses');
      }
      const targets = pick(body);
      for (const s of targets) {
        if (s.status !== 'connected') continue;
        if (chainId !== undefined) s.chainId = chainId;
        if (accounts !== undefined) s.accounts = [...accounts];
        s.connector.updateSession({ chainId: s.chainId, accounts: s.accounts });
      }
      H.sendJson(res, 200, { ok: true, updated: targets.map((s) => s.id) });
    } else if (cmd === 'reset') {
      for (const s of sessions) closeConnector(s.connector);
      sessions = [];
      opened = [];
      lastRequest = null;
      config = defaults();
      H.sendJson(res, 200, { ok: true });
    } else {
      throw new H.HttpError(404, `no admin command ${cmd}`);
    }
  };

  let v2 = null; // {child, port} of the v2 wallet process
  const icon = require('../nft/png').character('#f5a623', 64);
  const server = H.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname.startsWith('/admin/')) return handleAdmin(req, res, url.pathname.slice(7));
    if (url.pathname === '/open') {
      if (req.method !== 'POST') throw new H.HttpError(405, 'POST the wc: URI to /open');
      const uri = extractUri(req, await H.readBody(req, 16 * 1024));
      if (isV2Uri(uri)) {
        log('opened v2', JSON.stringify(await forwardV2(v2, uri, res)));
        return;
      }
      const result = open(uri);
      log('opened', JSON.stringify(result));
      H.sendJson(res, 200, result);
      return;
    }
    if (url.pathname === '/icon.png') { H.sendText(res, 200, icon, 'image/png'); return; }
    if (url.pathname === '/registry.json') {
      if (req.method !== 'GET') throw new H.HttpError(405, 'GET the registry');
      H.sendJson(res, 200, registry());
      return;
    }
    throw new H.HttpError(404, 'not found');
  }, log);
  const port = await H.listen(server);
  base = `http://127.0.0.1:${port}`;
  log(`wallet ${base}/open`);
  // The v2 wallet needs the stack's relay; a stack without one serves v1 only.
  const relayUrl = (ctx.settings && ctx.settings.relayAddress) || (ctx.walletV2 && ctx.walletV2.relayUrl);
  if (relayUrl) {
    // Without it (say node_modules predates sign-client) the v1 road still serves; v2 URIs answer 503.
    try {
      v2 = await startV2({
        relayUrl, stateDir: ctx.stateDir, account: config.accounts[0], base,
        caFile: ctx.tls && ctx.tls.caFile, log,
      });
      v2.child.on('exit', (code, signal) => log(`v2 wallet exited (${signal || code})`));
    } catch (e) {
      log(`v2 wallet not started: ${e.message}`);
    }
  }
  return {
    settings: {
      walletOpener: { kind: 'http', url: `${base}/open` },
      installedWalletApps: ['io.metamask'],
      walletRegistry: `${base}/registry.json`,
    },
    admin: `${base}/admin`,
    admins: v2 ? { walletV2: `http://127.0.0.1:${v2.port}/admin` } : {},
    stop: async () => {
      for (const s of sessions) closeConnector(s.connector, { hard: true });
      await stopV2(v2);
      await H.close(server);
    },
  };
};

exports.openSockets = openSockets;
