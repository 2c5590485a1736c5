#!/bin/sh
# Makes the five watermark sounds (16-bit mono, 44.1 kHz, under a second), synthesised by sox.
set -e
cd "$(dirname "$0")"
sox -n -r 44100 -b 16 -c 1 WatermarkBeep.wav synth 0.25 sine 1000 fade h 0.01 0.25 0.04 vol 0.5
sox -n -r 44100 -b 16 -c 1 WatermarkBwink.wav synth 0.30 sine 300-1400 fade h 0.01 0.30 0.08 vol 0.5
sox -n -r 44100 -b 16 -c 1 WatermarkDoink.wav synth 0.35 sine 900-180 fade h 0.005 0.35 0.15 vol 0.5
sox -n -r 44100 -b 16 -c 1 WatermarkSynth.wav synth 0.40 square 220 square 331 vol 0.3 lowpass 2000 fade h 0.02 0.40 0.1
sox -n -r 44100 -b 16 -c 1 WatermarkTing.wav synth 0.60 sine 2637 sine 5274 fade p 0.002 0.60 0.58 vol 0.4
