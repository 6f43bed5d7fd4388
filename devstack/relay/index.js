'use strict';
// Session relay stand-in for the v2 wallet-session protocol: JSON-RPC over a web socket
// (ws and wss), see hub.js. The auth token in "?auth=" is checked and counted, never enforced.
const https = require('https');
const { WebSocketServer } = require('ws');
const H = require('../gateway/http');
const { Hub } = require('./hub');
const { checkToken } = require('./auth');

const DEFAULTS = { maxFrame: 512 * 1024, pingMs: 15000, redeliverMs: 5000, ttlCapMs: 30 * 86400 * 1000 };

// ctx.relay (optional, for tests): {now (a clock in ms), maxFrame, pingMs, redeliverMs, ttlCapMs}.
exports.start = async (ctx) => {
  const log = ctx.log || (() => {});
  const options = { ...DEFAULTS, ...(ctx.relay || {}) };
  const now = options.now || Date.now;
  const hub = new Hub({ now, ttlCapMs: options.ttlCapMs, redeliverMs: options.redeliverMs, log });
  const audiences = [];
  const wssList = [];
  const pinger = setInterval(() => hub.ping(), options.pingMs);
  pinger.unref();

  const handleAdmin = async (req, res, cmd) => {
    if (req.method === 'GET' && cmd === 'state') { H.sendJson(res, 200, hub.state()); return; }
    if (req.method !== 'POST') throw new H.HttpError(405, 'admin commands are POSTs');
    const body = H.parseObject(await H.readBody(req));
    if (cmd === 'drop') {
      if (body.clientId !== undefined && typeof body.clientId !== 'string') throw new H.HttpError(400, '"clientId" must be a text');
      const downMs = H.intOption(body, 'downMs', { min: 0, max: 600000, fallback: 0 });
      H.sendJson(res, 200, { ok: true, dropped: hub.drop(body.clientId, downMs) });
    } else if (cmd === 'delay') {
      hub.delayMs = H.intOption(body, 'ms', { min: 0, max: 600000, fallback: 0 });
      H.sendJson(res, 200, { ok: true });
    } else if (cmd === 'config') {
      hub.ttlCapMs = H.intOption(body, 'ttlCapMs', { min: 1, fallback: hub.ttlCapMs });
      hub.redeliverMs = H.intOption(body, 'redeliverMs', { min: 10, max: 3600000, fallback: hub.redeliverMs });
      H.sendJson(res, 200, { ok: true });
    } else if (cmd === 'reset') {
      hub.reset();
      hub.ttlCapMs = options.ttlCapMs;
      hub.redeliverMs = options.redeliverMs;
      H.sendJson(res, 200, { ok: true });
    } else {
      throw new H.HttpError(404, `no admin command ${cmd}`);
    }
  };

  const route = (admin) => async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (admin && url.pathname.startsWith('/admin/')) return handleAdmin(req, res, url.pathname.slice(7));
    if (url.pathname === '/hello') { H.sendText(res, 200, 'Hello World, this is the Veyra dev relay'); return; }
    throw new H.HttpError(404, 'not found');
  };

  const onConnection = (socket, req) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const result = checkToken(url.searchParams.get('auth'), { audiences, nowSeconds: Math.floor(now() / 1000) });
    const who = result.clientId || 'an anonymous client';
    if (hub.attach(socket, result)) log(`connection from ${who}: auth ${result.reason}`);
    else log(`connection from ${who} refused: outage`);
  };
  const attachWs = (server) => {
    const wss = new WebSocketServer({ server, maxPayload: options.maxFrame });
    wss.on('connection', onConnection);
    wss.on('error', () => {});
    wssList.push(wss);
  };

  const plain = H.createServer(route(true), log);
  attachWs(plain);
  const port = await H.listen(plain);
  const settings = { relayAddress: `ws://127.0.0.1:${port}`, walletProjectId: 'local' };
  let secure = null;
  if (ctx.tls && ctx.tls.cert && ctx.tls.key) {
    secure = https.createServer({ cert: ctx.tls.cert, key: ctx.tls.key }, H.handler(route(false), log));
    attachWs(secure);
    settings.relayAddressTls = `wss://127.0.0.1:${await H.listen(secure)}`;
  }
  for (const a of [settings.relayAddress, settings.relayAddressTls]) {
    if (a) audiences.push(a, `${a}/`, a.replace('127.0.0.1', 'localhost'), `${a.replace('127.0.0.1', 'localhost')}/`);
  }
  log(`relay ${settings.relayAddress}${secure ? ` and ${settings.relayAddressTls}` : ''}`);
  return {
    settings,
    admin: `http://127.0.0.1:${port}/admin`,
    hub,
    stop: async () => {
      clearInterval(pinger);
      hub.close();
      for (const w of wssList) w.close();
      await H.close(plain);
      if (secure) await H.close(secure);
    },
  };
};
