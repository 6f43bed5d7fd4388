'use strict';
// A local certificate authority and a loopback server certificate, made once per state dir with openssl.
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

function run(args, cwd) {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

function ensureCertificates(stateDir) {
  const dir = path.join(stateDir, 'tls');
  const files = {
    caFile: path.join(dir, 'ca.pem'),
    caKeyFile: path.join(dir, 'ca.key'),
    certFile: path.join(dir, 'server.pem'),
    keyFile: path.join(dir, 'server.key'),
  };
  if (!fs.existsSync(files.certFile) || !fs.existsSync(files.caFile)) {
    fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
    run(['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '825', '-sha256',
      '-subj', '/CN=Veyra Dev Stack CA', '-keyout', 'ca.key', '-out', 'ca.pem',
      '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign'], dir);
    run(['req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=localhost',
      '-keyout', 'server.key', '-out', 'server.csr'], dir);
    fs.writeFileSync(path.join(dir, 'server.ext'),
      'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n' +
      'extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n');
    run(['x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
      '-days', '825', '-sha256', '-extfile', 'server.ext', '-out', 'server.pem'], dir);
    fs.chmodSync(files.keyFile, 0o600);
    fs.chmodSync(files.caKeyFile, 0o600);
  }
  return {
    ...files,
    ca: fs.readFileSync(files.caFile),
    cert: fs.readFileSync(files.certFile),
    key: fs.readFileSync(files.keyFile),
  };
}

module.exports = { ensureCertificates };
