'use strict';
// Keeps a process on this machine: every DNS lookup, socket connect, HTTP request and fetch to a host
// that is not loopback is refused (the caller sees an ordinary network error) and recorded.
const dns = require('dns');
const net = require('net');
const http = require('http');
const https = require('https');

const MAX_RECORDS = 100;

function isLoopback(host) {
  if (host === undefined || host === null || host === '') return true; // node's default is localhost
  const h = String(host).replace(/^\[|\]$/g, '').toLowerCase();
  return h === 'localhost' || h === '::1' || /^127\.\d+\.\d+\.\d+$/.test(h) || h === '::ffff:127.0.0.1';
}

function install() {
  if (global.__veyraNetGuard) return global.__veyraNetGuard;
  const refused = [];
  const refuse = (via, host) => {
    refused.push({ at: Date.now(), via, host: String(host).slice(0, 256) });
    if (refused.length > MAX_RECORDS) refused.shift();
    const e = new Error(`refused: ${host} is not on loopback`);
    e.code = 'ECONNREFUSED';
    return e;
  };

  const lookup = dns.lookup;
  dns.lookup = function guardedLookup(host, ...rest) {
    if (isLoopback(host)) return lookup.call(this, host, ...rest);
    const cb = rest[rest.length - 1];
    const e = refuse('dns', host);
    if (typeof cb === 'function') process.nextTick(() => cb(e));
    return undefined;
  };
  const promisesLookup = dns.promises.lookup;
  dns.promises.lookup = function guardedLookup(host, ...rest) {
    if (isLoopback(host)) return promisesLookup.call(this, host, ...rest);
    return Promise.reject(refuse('dns', host));
  };

  // net.connect, tls.connect and every HTTP agent end in Socket#connect.
  const connect = net.Socket.prototype.connect;
  net.Socket.prototype.connect = function guardedConnect(...args) {
    const first = Array.isArray(args[0]) ? args[0][0] : args[0];
    const opts = first && typeof first === 'object' ? first : { port: first, host: typeof args[1] === 'string' ? args[1] : undefined };
    if (opts.path !== undefined || isLoopback(opts.host)) return connect.apply(this, args);
    const e = refuse('connect', opts.host);
    process.nextTick(() => this.destroy(e));
    return this;
  };

  for (const [name, mod] of [['http', http], ['https', https]]) {
    for (const fn of ['request', 'get']) {
      const real = mod[fn];
      mod[fn] = function guardedRequest(...args) {
        let host;
        if (typeof args[0] === 'string' || args[0] instanceof URL) host = new URL(args[0]).hostname;
        else if (args[0] && typeof args[0] === 'object') host = args[0].hostname || args[0].host;
        if (!isLoopback(host)) throw refuse(name, host);
        return real.apply(this, args);
      };
    }
  }

  if (typeof global.fetch === 'function') {
    const realFetch = global.fetch;
    global.fetch = function guardedFetch(input, init) {
      let host;
      try { host = new URL(typeof input === 'object' && input.url ? input.url : String(input)).hostname; } catch { host = String(input); }
      if (!isLoopback(host)) return Promise.reject(refuse('fetch', host));
      return realFetch.call(this, input, init);
    };
  }
  global.__veyraNetGuard = { refused, isLoopback };
  return global.__veyraNetGuard;
}

module.exports = { install, isLoopback };
