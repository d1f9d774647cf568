#!/usr/bin/env python3
"""Which of OpenCC's Taiwan phrases Taiwan writers keep: the rule behind res/taiwan/words-kept.txt.

  twphrases_usage.py TWPHRASES TEXT... [--table]

TWPHRASES is TWPhrases.txt of the pinned opencc package (traditional mainland word, tab, the
Taiwan words it may become, OpenCC's choice first); each TEXT is Taiwan-written tuning text.
For every entry, the word itself and each listed value are counted in the texts; s2twp+ departs
from OpenCC's choice where Taiwan text writes another of them clearly more:

  - at least 10 times and more than 1.5 times as often as OpenCC's choice, or
  - at least twice where OpenCC's choice never occurs.

Prints the lines of words-kept.txt (key, tab, the form chosen, tab, the counts as its reason),
or with --table every entry counted and what the rule made of it.
"""
import sys

EXCEPTIONS = {
    # The issue that asked for s2twp+ names 對話方塊 among the TWPhrases entries that are right.
    '對話框': 'the requirement keeps 對話方塊',
}


def entries(path):
    for line in open(path, encoding='utf-8'):
        line = line.rstrip('\n')
        if line and not line.startswith('#'):
            key, values = line.split('\t')[:2]
            yield key, values.split(' ')


def main():
    args = [a for a in sys.argv[1:] if a != '--table']
    if len(args) < 2:
        sys.exit(__doc__)
    table = '--table' in sys.argv
    text = ''.join(open(path, encoding='utf-8').read() for path in args[1:])
    for key, values in entries(args[0]):
        candidates = list(dict.fromkeys([key] + values))
        counts = {word: text.count(word) for word in candidates}
        chosen = values[0]
        best = max((word for word in candidates if word != chosen), key=counts.get, default=None)
        departs = best is not None and (
            (counts[best] >= 10 and counts[best] > 1.5 * counts[chosen]) or
            (counts[chosen] == 0 and counts[best] >= 2))
        seen = ', '.join(f'{word} {counts[word]}' for word in candidates)
        if departs and key in EXCEPTIONS:
            departs = False
            seen += f' ({EXCEPTIONS[key]})'
        if table and sum(counts.values()):
            print(f'{key}\t{chosen}\t{best if departs else chosen}\t{seen}')
        elif departs and not table:
            print(f'{key}\t{best}\tTaiwan usage in the tuning texts: {seen}')


if __name__ == '__main__':
    main()
