'use strict';
// The relay's auth token: a JWT signed with EdDSA by the client's Ed25519 key, whose public key is the
// issuer as a did:key. The relay checks it and reports the result; it never refuses a socket for it.
const crypto = require('crypto');

const B58 = '123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz';
const ED25519_MULTICODEC = Buffer.from([0xed, 0x01]);
const SPKI_PREFIX = Buffer.from('302a300506032b6570032100', 'hex');

function base58Decode(text) {
  const bytes = [];
  for (const ch of text) {
    let carry = B58.indexOf(ch);
    if (carry < 0) return null;
    for (let i = 0; i < bytes.length; i++) {
      carry += bytes[i] * 58;
      bytes[i] = carry & 0xff;
      carry >>= 8;
    }
    while (carry > 0) { bytes.push(carry & 0xff); carry >>= 8; }
  }
  for (const ch of text) { if (ch !== '1') break; bytes.push(0); }
  return Buffer.from(bytes.reverse());
}

function base58Encode(buf) {
  const digits = [];
  for (const byte of buf) {
    let carry = byte;
    for (let i = 0; i < digits.length; i++) {
      carry += digits[i] << 8;
      digits[i] = carry % 58;
      carry = (carry / 58) | 0;
    }
    while (carry > 0) { digits.push(carry % 58); carry = (carry / 58) | 0; }
  }
  let out = '';
  for (const byte of buf) { if (byte !== 0) break; out += '1'; }
  for (let i = digits.length - 1; i >= 0; i--) out += B58[digits[i]];
  return out;
}

// The Ed25519 public key a "did:key:z..." issuer names, or null.
function didKeyToPublicKey(did) {
  if (typeof did !== 'string' || !did.startsWith('did:key:z')) return null;
  const raw = base58Decode(did.slice('did:key:z'.length));
  if (!raw || raw.length !== 34 || !raw.subarray(0, 2).equals(ED25519_MULTICODEC)) return null;
  return raw.subarray(2);
}

function publicKeyToDidKey(pub) {
  return `did:key:z${base58Encode(Buffer.concat([ED25519_MULTICODEC, pub]))}`;
}

function b64urlJson(part) {
  try { return JSON.parse(Buffer.from(part, 'base64url').toString('utf8')); } catch { return null; }
}

// {ok, clientId, reason}. clientId is the issuer whenever the token can be read, so a client with
// a bad signature still has a stable identity for routing.
function checkToken(token, { audiences = [], nowSeconds = Math.floor(Date.now() / 1000) } = {}) {
  if (!token) return { ok: false, clientId: null, reason: 'no token' };
  const parts = String(token).split('.');
  if (parts.length !== 3) return { ok: false, clientId: null, reason: 'not a JWT' };
  const header = b64urlJson(parts[0]);
  const payload = b64urlJson(parts[1]);
  if (!header || !payload || typeof payload !== 'object') return { ok: false, clientId: null, reason: 'unreadable JWT' };
  const clientId = typeof payload.iss === 'string' ? payload.iss.slice(0, 128) : null;
  const fail = (reason) => ({ ok: false, clientId, reason });
  if (header.alg !== 'EdDSA') return fail(`alg ${String(header.alg)} is not EdDSA`);
  const pub = didKeyToPublicKey(payload.iss);
  if (!pub) return fail('issuer is not an Ed25519 did:key');
  let valid = false;
  try {
    const key = crypto.createPublicKey({ key: Buffer.concat([SPKI_PREFIX, pub]), format: 'der', type: 'spki' });
    valid = crypto.verify(null, Buffer.from(`${parts[0]}.${parts[1]}`), key, Buffer.from(parts[2], 'base64url'));
  } catch { valid = false; }
  if (!valid) return fail('bad signature');
  if (!Number.isInteger(payload.exp) || payload.exp <= nowSeconds) return fail('expired');
  if (Number.isInteger(payload.iat) && payload.iat > nowSeconds + 300) return fail('issued in the future');
  if (audiences.length && !audiences.includes(payload.aud)) return fail('audience is not this relay');
  return { ok: true, clientId, reason: 'ok' };
}

// A token as a client signs one (for tests): key is a node KeyObject of type ed25519.
function signToken(privateKey, { aud, iat = Math.floor(Date.now() / 1000), ttl = 86400, sub = 'test' } = {}) {
  const raw = crypto.createPublicKey(privateKey).export({ format: 'der', type: 'spki' }).subarray(SPKI_PREFIX.length);
  const iss = publicKeyToDidKey(raw);
  const enc = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
  const data = `${enc({ alg: 'EdDSA', typ: 'JWT' })}.${enc({ iss, sub, aud, iat, exp: iat + ttl })}`;
  return { token: `${data}.${crypto.sign(null, Buffer.from(data), privateKey).toString('base64url')}`, clientId: iss };
}

module.exports = { checkToken, signToken, didKeyToPublicKey, publicKeyToDidKey, base58Decode, base58Encode };
