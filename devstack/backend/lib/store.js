'use strict';
// The backend's durable state in one SQLite file: users, sessions, analytics events, KRN credits.
// Tokens are kept only as SHA-256 hashes; a leaked database file does not let anyone log in.
const Database = require('better-sqlite3');

const SCHEMA = `
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  auth_hash TEXT NOT NULL,
  device_hash TEXT NOT NULL,
  idfa TEXT,
  created_ms INTEGER NOT NULL,
  last_login_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS users_device ON users(device_hash);
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS events (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  replay_id TEXT UNIQUE,
  name TEXT,
  timestamp TEXT,
  data TEXT NOT NULL,
  game_session_id TEXT,
  is_offline INTEGER,
  session TEXT NOT NULL,
  received_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS credits (
  nft_id TEXT PRIMARY KEY,
  krn INTEGER NOT NULL
);
`;

class Store {
  constructor(file) {
    this.db = new Database(file);
    this.db.pragma('journal_mode = WAL');
    this.db.pragma('busy_timeout = 2000');
    this.db.exec(SCHEMA);
    const db = this.db;
    this.q = {
      userById: db.prepare('SELECT * FROM users WHERE id = ?'),
      userByDevice: db.prepare('SELECT * FROM users WHERE device_hash = ? LIMIT 1'),
      insertUser: db.prepare(`INSERT INTO users (id, auth_hash, device_hash, idfa, created_ms, last_login_ms)
        VALUES (@id, @authHash, @deviceHash, @idfa, @now, @now)`),
      touch: db.prepare('UPDATE users SET idfa = COALESCE(@idfa, idfa), last_login_ms = @now WHERE id = @id'),
      insertSession: db.prepare('INSERT INTO sessions (id, user_id, created_ms, expires_ms) VALUES (?, ?, ?, ?)'),
      session: db.prepare('SELECT * FROM sessions WHERE id = ?'),
      revokeAll: db.prepare('UPDATE sessions SET revoked = 1 WHERE revoked = 0'),
      insertEvent: db.prepare(`INSERT OR IGNORE INTO events
        (replay_id, name, timestamp, data, game_session_id, is_offline, session, received_ms)
        VALUES (@replayId, @name, @timestamp, @data, @gameSessionId, @isOffline, @session, @now)`),
      events: db.prepare('SELECT * FROM events ORDER BY seq'),
      eventsByName: db.prepare('SELECT * FROM events WHERE name = ? ORDER BY seq'),
      credit: db.prepare(`INSERT INTO credits (nft_id, krn) VALUES (?, ?)
        ON CONFLICT(nft_id) DO UPDATE SET krn = krn + excluded.krn`),
      credits: db.prepare('SELECT krn FROM credits WHERE nft_id = ?'),
    };
  }

  userById(id) { return this.q.userById.get(id); }

  userByDeviceHash(hash) { return this.q.userByDevice.get(hash); }

  insertUser(user) { this.q.insertUser.run(user); }

  touchUser(row) { this.q.touch.run(row); }

  insertSession(id, userId, now, expiresMs) { this.q.insertSession.run(id, userId, now, expiresMs); }

  session(id) { return this.q.session.get(id); }

  revokeAllSessions() { return this.q.revokeAll.run().changes; }

  // Stores a batch in one transaction; a replay id seen before is not stored again.
  // onStored runs inside the transaction for every event that was new.
  addEvents(rows, onStored) {
    let stored = 0;
    let duplicates = 0;
    this.db.transaction(() => {
      for (const row of rows) {
        if (this.q.insertEvent.run(row).changes === 1) {
          stored++;
          if (onStored) onStored(row);
        } else {
          duplicates++;
        }
      }
    })();
    return { stored, duplicates };
  }

  events(name) { return name === undefined ? this.q.events.all() : this.q.eventsByName.all(name); }

  credit(nftId, krn) { this.q.credit.run(nftId, krn); }

  credits(nftId) { const r = this.q.credits.get(nftId); return r ? r.krn : 0; }

  close() { if (this.db.open) this.db.close(); }
}

module.exports = { Store };
