'use strict';
// What the backend does with the four calls: users and tokens, sessions, analytics events, and
// token balances and reward windows derived from a seed.
const crypto = require('crypto');
const { Int64 } = require('thrift');
const ttypes = require('../gen-nodejs/veyra_service_types');

const { ErrorCode, ContractType } = ttypes;
const BATCH_SIZE = 10;
const LEVEL_REWARD_KRN = 10;
const MAX_ID_LENGTH = 256;

function sha256(text) { return crypto.createHash('sha256').update(text).digest('hex'); }

function token() { return crypto.randomBytes(32).toString('base64url'); }

function serviceError(code, msg, params) {
  const e = new ttypes.ServiceError({ code, msg });
  if (params) e.params = params;
  return e;
}

function keyMatches(given, expected) {
  if (typeof given !== 'string') return false;
  // Hash both sides so the comparison takes the same time whatever the length.
  return crypto.timingSafeEqual(Buffer.from(sha256(given), 'hex'), Buffer.from(sha256(expected), 'hex'));
}

function nonEmpty(v) { return typeof v === 'string' && v.length > 0; }

// Exact decimal text of a thrift I64 (node-int64 object or number); null when absent.
function i64Text(v) {
  if (v === null || v === undefined) return null;
  if (typeof v === 'number') return String(Math.trunc(v));
  return BigInt.asIntN(64, BigInt('0x' + v.toOctetString())).toString();
}

// Deterministic per input: the first 8 bytes of SHA-256 over seed and parts, as a BigInt.
function seeded(seed, ...parts) {
  return crypto.createHash('sha256').update([seed, ...parts].join('|')).digest().readBigUInt64BE(0);
}

class BackendService {
  // opts: {store, faults, apiKey, seed, now(), log}
  constructor(opts) {
    Object.assign(this, opts);
  }

  checkArg(name, value) {
    if (!nonEmpty(value) || value.length > MAX_ID_LENGTH) {
      throw serviceError(ErrorCode.UnknownError, `${name} must be a non-empty text of at most ${MAX_ID_LENGTH} characters`, { field: name });
    }
  }

  // The session row for a valid session id, else the InvalidSession error.
  session(sessionID) {
    const row = nonEmpty(sessionID) && sessionID.length <= MAX_ID_LENGTH ? this.store.session(sessionID) : undefined;
    if (!row) throw serviceError(ErrorCode.InvalidSession, 'unknown session');
    if (row.revoked || row.expires_ms <= this.now()) throw serviceError(ErrorCode.InvalidSession, 'session expired');
    return row;
  }

  login(req) {
    if (!req || !keyMatches(req.apiKey, this.apiKey)) {
      throw serviceError(ErrorCode.InvalidSDKAPIKey, 'invalid SDK API key');
    }
    const now = this.now();
    const props = req.properties || {};
    const idfa = nonEmpty(props.idfa) ? props.idfa.slice(0, MAX_ID_LENGTH) : null;
    const authHash = nonEmpty(req.authToken) ? sha256(req.authToken) : null;
    const deviceHash = nonEmpty(req.deviceToken) ? sha256(req.deviceToken) : null;

    let user;
    if (nonEmpty(req.vqUserID)) {
      user = this.store.userById(req.vqUserID);
      // A user id alone proves nothing: it must come with one of that user's tokens.
      if (user && !(authHash === user.auth_hash || deviceHash === user.device_hash)) {
        throw serviceError(ErrorCode.InvalidCredentials, 'invalid credentials for this user');
      }
      // An id this backend never issued (a wiped dev stack) starts over as a new user.
    } else if (deviceHash) {
      user = this.store.userByDeviceHash(deviceHash);
    }

    // Tokens are issued once, with the user, and stay valid: a client that missed an answer
    // is never locked out. Known users get no tokens back and keep the ones they have.
    let tokens = null;
    if (user) {
      this.store.touchUser({ id: user.id, idfa, now });
    } else {
      tokens = { authToken: token(), deviceToken: token() };
      user = { id: 'vq-' + crypto.randomUUID() };
      this.store.insertUser({ id: user.id, authHash: sha256(tokens.authToken), deviceHash: sha256(tokens.deviceToken), idfa, now });
    }
    const sessionID = crypto.randomBytes(16).toString('hex');
    this.store.insertSession(sessionID, user.id, now, now + this.faults.sessionTtlMs);
    this.log(`login: ${tokens ? 'new' : 'known'} user ${user.id}, session ${sessionID}`);
    const resp = new ttypes.LoginResponse({
      sessionID,
      newUser: tokens !== null,
      vqUserID: user.id,
      serverTime: new Int64(now),
      batchSize: BATCH_SIZE,
      debugPanel: false,
    });
    if (tokens) Object.assign(resp, tokens);
    return resp;
  }

  trackEvents(sessionID, events) {
    this.session(sessionID);
    const now = this.now();
    const rows = (events || []).map((e) => ({
      replayId: nonEmpty(e.replay_id) ? e.replay_id : null,
      name: e.name ?? null,
      timestamp: i64Text(e.timestamp),
      data: JSON.stringify(e.data || {}),
      gameSessionId: i64Text(e.gameSessionID),
      isOffline: e.isOffline === null || e.isOffline === undefined ? null : (e.isOffline ? 1 : 0),
      session: sessionID,
      now,
      raw: e,
    }));
    const { stored, duplicates } = this.store.addEvents(rows, (row) => this.creditLevel(row.raw));
    this.onDuplicates(duplicates);
    if (duplicates) this.log(`trackEvents: ${stored} stored, ${duplicates} duplicate(s) ignored`);
    return true;
  }

  // A completed level with a rewardable NFT selected earns that NFT some KRN, so the game's
  // "KRN earned" flow has something to show.
  creditLevel(e) {
    const d = e.data || {};
    if (e.name === 'Level_Completed' && d.nft_rewardable === 'True' && nonEmpty(d.selected_nft_id)) {
      this.store.credit(d.selected_nft_id, LEVEL_REWARD_KRN);
    }
  }

  seedBalance(walletAddr, nftID) {
    return seeded(this.seed, 'balance', walletAddr.toLowerCase(), nftID) % 100000n;
  }

  seedWindowSecs(nftID) {
    return seeded(this.seed, 'window', nftID) % 86401n;
  }

  getTokenBalance(sessionID, walletAddr, nftID) {
    this.session(sessionID);
    this.checkArg('walletAddr', walletAddr);
    this.checkArg('nftID', nftID);
    const tokens = this.seedBalance(walletAddr, nftID) + BigInt(this.store.credits(nftID));
    return new ttypes.TokenBalance({ ct: ContractType.KRN, nftID, tokens: tokens.toString() });
  }

  getRewardingWindow(sessionID, nftID) {
    this.session(sessionID);
    this.checkArg('nftID', nftID);
    return new ttypes.RewardingWindow({ nftID, secs: new Int64(Number(this.seedWindowSecs(nftID))) });
  }
}

module.exports = { BackendService, serviceError, i64Text, LEVEL_REWARD_KRN };
