'use strict';
// The reference wallets' signatures: deterministic 65-byte values a test can recompute. The fixture's
// accounts have no private keys, so a real secp256k1 signature could not name them anyway.
//   r = SHA-256("\x19Ethereum Signed Message:\n" + len(message) + message)
//   s = SHA-256(lower-case 0x address as ASCII + r)
//   v = 0x1b
const crypto = require('crypto');

const sha256 = (...parts) => crypto.createHash('sha256').update(Buffer.concat(parts.map((p) => Buffer.from(p)))).digest();

// A personal_sign message arrives as 0x hex of its bytes; anything else is signed as its UTF-8 text.
function messageBytes(message) {
  const m = String(message);
  if (/^0x([0-9a-fA-F]{2})*$/.test(m)) return Buffer.from(m.slice(2), 'hex');
  return Buffer.from(m, 'utf8');
}

function personalSignature(address, message) {
  const bytes = messageBytes(message);
  const r = sha256(Buffer.from(`\x19Ethereum Signed Message:\n${bytes.length}`), bytes);
  const s = sha256(Buffer.from(String(address).toLowerCase()), r);
  return `0x${r.toString('hex')}${s.toString('hex')}1b`;
}

module.exports = { personalSignature, messageBytes };
