#!/usr/bin/env bash
# Makes the certificates of the loopback TLS servers in FOLDER (openssl, P-256 keys, ten years):
#   ca.pem                              the authority that the game is told to trust (BRANNOC_CA_FILE)
#   server.pem, server.key              signed by it, for 127.0.0.1 and localhost
#   other-issuer.pem, other-issuer.key  for 127.0.0.1, signed by an authority nobody trusts
#   other-name.pem, other-name.key      signed by the trusted authority, for another host (elsewhere.example)
#   self-signed.pem, self-signed.key    for 127.0.0.1, signed by its own key
# usage: make_certificates.sh FOLDER
set -euo pipefail
folder=$1
mkdir -p "$folder"
cd "$folder"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

authority() { # NAME SUBJECT
  key "$1.key"
  openssl req -x509 -new -key "$1.key" -out "$1.pem" -days 3650 -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
}

leaf() { # NAME AUTHORITY SUBJECT-ALT-NAMES
  key "$1.key"
  openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=$1"
  printf 'subjectAltName=%s\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' \
    "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -set_serial "0x$(openssl rand -hex 8)" \
    -days 3650 -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

authority ca "Brannoc test authority"
authority untrusted-ca "Brannoc untrusted authority"
leaf server ca "IP:127.0.0.1,DNS:localhost"
leaf other-issuer untrusted-ca "IP:127.0.0.1,DNS:localhost"
leaf other-name ca "DNS:elsewhere.example"
key self-signed.key
openssl req -x509 -new -key self-signed.key -out self-signed.pem -days 3650 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1,DNS:localhost"
rm -f ca.key untrusted-ca.key untrusted-ca.pem
