#!/usr/bin/env node
'use strict';
// Starts and stops the whole dev stack: one background process hosting every service on loopback.
//   node stack.js start [--state-dir DIR] [--foreground]
//   node stack.js stop  [--state-dir DIR]
//   node stack.js scan | paste [...]   the player's phone for a game on this desktop (see scan.js)
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { ensureCertificates } = require('./lib/ca');

// Start order matters: later services read the settings of earlier ones.
const SERVICES = ['backend', 'gateway', 'nft', 'bridge', 'relay', 'wallet', 'cloud'];

function parseArgs(argv) {
  const out = { cmd: argv[0], stateDir: path.join(__dirname, '.state'), foreground: false };
  for (let i = 1; i < argv.length; i++) {
    if (argv[i] === '--state-dir') out.stateDir = path.resolve(argv[++i]);
    else if (argv[i] === '--foreground') out.foreground = true;
    else throw new Error(`unknown argument: ${argv[i]}`);
  }
  return out;
}

function files(stateDir) {
  return {
    pid: path.join(stateDir, 'stack.pid'),
    settings: path.join(stateDir, 'settings.json'),
    log: path.join(stateDir, 'stack.log'),
  };
}

function alive(pid) {
  try { process.kill(pid, 0); } catch { return false; }
  // A zombie nobody has reaped yet still answers signal 0.
  try { return !/^\d+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8')); } catch { return true; }
}

function readPid(stateDir) {
  try { return parseInt(fs.readFileSync(files(stateDir).pid, 'utf8'), 10) || 0; } catch { return 0; }
}

async function serve(stateDir) {
  fs.mkdirSync(stateDir, { recursive: true, mode: 0o700 });
  const f = files(stateDir);
  fs.rmSync(f.settings, { force: true });
  const tls = ensureCertificates(stateDir);
  const settings = { caFile: tls.caFile, admin: {} };
  const running = [];
  const log = (name) => (...a) => console.log(`[${name}]`, ...a);
  for (const name of SERVICES) {
    const dir = path.join(__dirname, name);
    if (!fs.existsSync(path.join(dir, 'index.js'))) continue;
    const service = require(dir);
    const started = await service.start({ stateDir, tls, settings, log: log(name) });
    Object.assign(settings, started.settings || {});
    if (started.admin) settings.admin[name] = started.admin;
    Object.assign(settings.admin, started.admins || {});
    running.push({ name, stop: started.stop });
  }
  let stopping = false;
  const shutdown = async () => {
    if (stopping) return;
    stopping = true;
    for (const s of running.reverse()) {
      try { if (s.stop) await s.stop(); } catch (e) { console.error(`[${s.name}] stop:`, e.message); }
    }
    fs.rmSync(f.pid, { force: true });
    process.exit(0);
  };
  process.on('SIGTERM', shutdown);
  process.on('SIGINT', shutdown);
  fs.writeFileSync(f.pid, String(process.pid));
  const tmp = f.settings + '.tmp';
  fs.writeFileSync(tmp, JSON.stringify(settings, null, 2));
  fs.renameSync(tmp, f.settings);
  console.log(`dev stack ready: settings ${f.settings}`);
}

async function start(opts) {
  const f = files(opts.stateDir);
  const old = readPid(opts.stateDir);
  if (old && alive(old)) {
    console.log(`dev stack already running (pid ${old}); settings ${f.settings}`);
    return 0;
  }
  if (opts.foreground) { await serve(opts.stateDir); return null; }
  fs.mkdirSync(opts.stateDir, { recursive: true, mode: 0o700 });
  fs.rmSync(f.settings, { force: true });
  const out = fs.openSync(f.log, 'a');
  const child = spawn(process.execPath, [__filename, 'serve', '--state-dir', opts.stateDir],
    { detached: true, stdio: ['ignore', out, out] });
  child.unref();
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    if (fs.existsSync(f.settings)) {
      const s = JSON.parse(fs.readFileSync(f.settings, 'utf8'));
      console.log(`dev stack running (pid ${child.pid})`);
      if (s.backendHost) console.log(`  backend   https://${s.backendHost}/rpc`);
      console.log(`  CA file   ${s.caFile}`);
      console.log(`  settings  ${f.settings}   (export VEYRA_SETTINGS=${f.settings})`);
      console.log(`  log       ${f.log}`);
      return 0;
    }
    if (!alive(child.pid)) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  console.error(`dev stack failed to start; see ${f.log}`);
  try { process.kill(child.pid, 'SIGKILL'); } catch { /* gone */ }
  return 1;
}

async function stop(opts) {
  const pid = readPid(opts.stateDir);
  if (!pid || !alive(pid)) {
    fs.rmSync(files(opts.stateDir).pid, { force: true });
    console.log('dev stack not running');
    return 0;
  }
  process.kill(pid, 'SIGTERM');
  const deadline = Date.now() + 5000;
  while (alive(pid) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  if (alive(pid)) process.kill(pid, 'SIGKILL');
  fs.rmSync(files(opts.stateDir).pid, { force: true });
  console.log('dev stack stopped');
  return 0;
}

async function main() {
  if (['scan', 'paste'].includes(process.argv[2])) return require('./scan').main(process.argv.slice(2));
  const opts = parseArgs(process.argv.slice(2));
  if (opts.cmd === 'start') return start(opts);
  if (opts.cmd === 'stop') return stop(opts);
  if (opts.cmd === 'serve') { await serve(opts.stateDir); return null; }
  console.error('usage: stack.js start|stop|scan|paste [--state-dir DIR] [--foreground]');
  return 2;
}

main().then((code) => { if (code !== null) process.exit(code); })
  .catch((e) => { console.error(e.stack || e.message); process.exit(1); });
