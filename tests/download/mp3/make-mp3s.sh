#!/usr/bin/env bash
# Makes the MP3 fixtures of the audio conversion tests from sox tones with lame:
# nothing in them but generated sound. Run from this folder; needs sox and lame.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# MPEG-1 layer III, 44100 Hz joint stereo, 128 kbit/s constant.
sox -n -r 44100 -c 2 "$tmp/a.wav" synth 0.5 sine 440
lame --quiet -b 128 "$tmp/a.wav" tone-44k-stereo-cbr.mp3
# MPEG-2, 22050 Hz mono, 32 kbit/s.
sox -n -r 22050 -c 1 "$tmp/b.wav" synth 0.5 sine 660
lame --quiet -m m -b 32 "$tmp/b.wav" tone-22k-mono.mp3
# MPEG-2, 16000 Hz, variable rate, behind an ID3v2 tag.
sox -n -r 16000 -c 1 "$tmp/c.wav" synth 0.5 sine 880
lame --quiet -V 5 --add-id3v2 --tt "Attesa" --ta "Veldmark" "$tmp/c.wav" tone-16k-vbr-id3.mp3
# MPEG-2.5, 8000 Hz mono, 8 kbit/s.
sox -n -r 8000 -c 1 "$tmp/d.wav" synth 0.5 sine 330
lame --quiet -m m -b 8 "$tmp/d.wav" tone-8k-mono.mp3
