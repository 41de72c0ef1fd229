#!/usr/bin/env python3
"""Sends one OSC message without arguments over UDP to a receiver on this machine.

  osc_send.py osc.udp://HOST:PORT/ PATH
"""
import re
import socket
import sys


def padded(text):
    data = text.encode() + b"\0"
    return data + b"\0" * (-len(data) % 4)


def main():
    url, path = sys.argv[1], sys.argv[2]
    m = re.match(r"osc\.udp://([^:/]+):(\d+)", url)
    assert m, "not a UDP OSC address: " + url
    # The receiver listens on every interface of this machine; its URL names the machine, which need not
    # resolve in a container.
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.sendto(padded(path) + padded(","), ("127.0.0.1", int(m.group(2))))


main()
