#!/usr/bin/env python3
"""Prints the letter tables of engine/encoding_detect.cpp from a Russian text.

usage: bench/make_letter_tables.py bench/detect_samples/training.txt
Each entry is round(log2(count)) + 1 capped at 9, 0 for never seen, so the
tables stay small digits that a person can read.
"""
import math
import sys

LETTERS = "абвгдежзийклмнопрстуфхцчшщъыьэюяё"


def digit(count):
    return 0 if count == 0 else min(9, int(round(math.log2(count))) + 1)


def main():
    text = open(sys.argv[1], encoding="utf-8").read().lower()
    single = [0] * 33
    pairs = [[0] * 33 for _ in range(33)]
    previous = -1
    for ch in text:
        k = LETTERS.find(ch)
        if k >= 0:
            single[k] += 1
            if previous >= 0:
                pairs[previous][k] += 1
        previous = k
    # Singles are scaled down so the commonest letter is 9 like the pairs.
    top = max(single)
    print("const uint8_t kLetterWeight[33] = {", end="")
    print(", ".join(str(digit(c * 256 // top)) for c in single), end="")
    print("};")
    print("const char kPairWeight[33][34] = {")
    for k in range(33):
        print('    "' + "".join(str(digit(c)) for c in pairs[k]) + '", // ' + LETTERS[k])
    print("};")


main()
