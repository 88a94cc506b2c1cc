#!/usr/bin/env python3
"""Service endpoints for the console's benchmarks with thousands of servers, run natively beside Wine.

A Wine process holds each of its sockets twice (in itself and in the wineserver), so thousands of endpoints served
from Wine would take as many file descriptors again from the wineserver; served from here they cost it nothing.

    points-bench.py PREFIXE:PREMIER:DERNIER:MODE ...   (MODE: repond; muet: accepts, reads, never answers;
                                                        flot: answers a request with bytes that never make a message,
                                                        without end; bavard: answers, then sends the same answer
                                                        again and again, unasked, until the connection goes)

listens on port 5010 of PREFIXE.PREMIER to PREFIXE.DERNIER (127.0.10:1:100:repond), prints "pret" once every
listener is up, and serves until its standard input closes. With VE_POINTS_PANNE naming a file, every listener and
connection closes at once when that file appears (a bench's mass outage: from then on each server refuses), and it
then waits for its standard input to close.
"""
import os
import selectors
import socket
import struct
import sys

MAGIQUE = 123456
DEMANDE = 18585
REPONSE = 18586
TEXTE = (b"W=5;1;2600\r\nV=3;2\r\nv=7\r\nD=16/12/2026 09:30:00\r\nL=Zarazururaz\r\nR=C:\\Zarazururaz\r\n"
         b"I=Service de banc\r\n6=1\r\n")
REPONSE_OCTETS = struct.pack("<6i", MAGIQUE, REPONSE, 0, 0, len(TEXTE), 0) + TEXTE
DECHETS = b"\xab" * 65536
BAVARDAGE = REPONSE_OCTETS * (65536 // len(REPONSE_OCTETS))


def main():
    selecteur = selectors.DefaultSelector()
    for plage in sys.argv[1:]:
        prefixe, premier, dernier, mode = plage.split(":")
        for n in range(int(premier), int(dernier) + 1):
            ecoute = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            ecoute.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            ecoute.bind((f"{prefixe}.{n}", 5010))
            ecoute.listen(1024)
            ecoute.setblocking(False)
            selecteur.register(ecoute, selectors.EVENT_READ, ("ecoute", mode))
    selecteur.register(sys.stdin, selectors.EVENT_READ, ("fin", None))
    print("pret", flush=True)
    entrees = {}
    panne = os.environ.get("VE_POINTS_PANNE")
    while True:
        if panne and os.path.exists(panne):
            for cle in list(selecteur.get_map().values()):
                if cle.data[0] != "fin":
                    selecteur.unregister(cle.fileobj)
                    cle.fileobj.close()
            entrees.clear()
            panne = None
        for cle, evenements in selecteur.select(0.02 if panne else None):
            role, mode = cle.data
            if role == "fin":
                return
            if role == "connexion" and evenements & selectors.EVENT_WRITE:
                # A flood, for as long as the client keeps the connection.
                try:
                    cle.fileobj.send(DECHETS if mode == "flot" else BAVARDAGE)
                except OSError:
                    pass
                if not evenements & selectors.EVENT_READ:
                    continue
            if role == "ecoute":
                try:
                    connexion, _ = cle.fileobj.accept()
                except OSError:
                    continue
                connexion.setblocking(False)
                connexion.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                entrees[connexion] = b""
                selecteur.register(connexion, selectors.EVENT_READ, ("connexion", mode))
                continue
            connexion = cle.fileobj
            try:
                octets = connexion.recv(4096)
            except OSError:
                octets = b""
            if not octets:
                selecteur.unregister(connexion)
                entrees.pop(connexion, None)
                connexion.close()
                continue
            tampon = entrees[connexion] + octets
            while len(tampon) >= 24:
                _, commande, _, _, l1, l2 = struct.unpack("<6i", tampon[:24])
                if len(tampon) < 24 + l1 + l2:
                    break
                tampon = tampon[24 + l1 + l2:]
                if commande == DEMANDE and mode == "repond":
                    try:
                        connexion.sendall(REPONSE_OCTETS)
                    except OSError:
                        pass
                elif commande == DEMANDE and mode in ("flot", "bavard"):
                    selecteur.modify(connexion, selectors.EVENT_READ | selectors.EVENT_WRITE, cle.data)
            entrees[connexion] = tampon


if __name__ == "__main__":
    main()
