"""Text hashing, equality, comparison and sorting by name against references timed in the same run: the standard
library's hash and string equality, ICU's collator and sort keys (in the benchmark program itself) and Python's
str equality and sorted() with a casefold key over the same texts."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib  # noqa: E402

PROGRAM = "ToolboxBenchmarks"
NAME_COUNT = 100000


class SMersenneTwister:
    """std::mt19937: the names of the benchmark program come from it, seeded the same way."""

    def __init__(self, seed):
        self.state = [seed & 0xFFFFFFFF]
        for i in range(1, 624):
            previous = self.state[i - 1]
            self.state.append((1812433253 * (previous ^ (previous >> 30)) + i) & 0xFFFFFFFF)
        self.index = 624

    def __call__(self):
        if self.index >= 624:
            for i in range(624):
                y = (self.state[i] & 0x80000000) | (self.state[(i + 1) % 624] & 0x7FFFFFFF)
                self.state[i] = self.state[(i + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            self.index = 0
        y = self.state[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y & 0xFFFFFFFF


def make_names(count):
    """The names of sMakeNames (accented) in CStringBenchmarks.cpp."""
    words = ["Door", "Slam", "Wind", "Rain", "Foley", "Crowd", "Engine", "Bird", "Gun", "Step"]
    random = SMersenneTwister(42)
    names = []
    for i in range(count):
        first = words[random() % 10]
        second = words[random() % 10]
        number = random() % 1000
        names.append("%s %s%s %u.wav" % (first, second, " Caf\u00e9" if i % 4 == 0 else "", number))
    return names


def make_accented_keys(count):
    """The accented keys of sMakeKeys in CStringBenchmarks.cpp."""
    return ["Caf\u00e9 Cr\u00e8me Br\u00fbl\u00e9e %011u.wav" % i for i in range(count)]


def python_unequal_equality(keys):
    equal = 0
    for i in range(len(keys) - 1):
        equal += keys[i] == keys[i + 1]
    return equal


def main():
    ours = benchlib.ours(PROGRAM, "^(sHash|sEquality|sCompareByName|sSortByName)")
    for accented, label in ((0, "ASCII"), (1, "accented")):
        reference = ours.get("sHashReference/accented:%d" % accented)
        benchlib.row("CString::hashInto of 1000 %s 30-character keys hashed before" % label,
                     ours.get("sHash/accented:%d" % accented), reference, goal=0.33,
                     reference_name="std::hash<std::string> of the UTF-8 bytes")
        benchlib.row("CString::hashInto of 1000 %s 30-character keys, worked through" % label,
                     ours.get("sHashWorkedThrough/accented:%d" % accented), reference, goal=0.33,
                     reference_name="std::hash<std::string> of the UTF-8 bytes",
                     note="into a hasher holding other bytes: the byte-wise formula runs over every byte")
        benchlib.row("CString::hashInto of 1000 %s 30-character keys, worked through, against the formula" % label,
                     ours.get("sHashWorkedThrough/accented:%d" % accented),
                     ours.get("sHashFormula/accented:%d" % accented),
                     reference_name="a bare loop of the byte-wise formula over the UTF-8 bytes",
                     note="the bound of the formula's chain of dependent steps")
        benchlib.row("the bare formula loop of %s keys, against std::hash" % label,
                     ours.get("sHashFormula/accented:%d" % accented), reference,
                     reference_name="std::hash<std::string> of the UTF-8 bytes",
                     note="the best ratio a fresh hash can reach")
    benchlib.row("CString == on 999 pairs of accented file names (unequal)", ours.get("sEqualityUnequalAccented"),
                 ours.get("sEqualityUnequalAccentedReference"), goal=0.33, reference_name="std::string ==")
    benchlib.row("CString::compareTo with the sort-by-name options, 999 pairs", ours.get("sCompareByName"),
                 ours.get("sCompareByNameReference"), reference_name="ucol_strcoll (numeric collation)")
    sort = ours.get("sSortByName/%d" % NAME_COUNT)
    benchlib.row("sort of 10^5 names by name", sort, ours.get("sSortByNameReference/%d" % NAME_COUNT), goal=0.67,
                 reference_name="ICU sort keys made once per name, then sorted")
    benchlib.row("sort of 10^5 names by name, compareTo at every comparison",
                 ours.get("sSortByNameComparing/%d" % NAME_COUNT), ours.get("sSortByNameReference/%d" % NAME_COUNT),
                 reference_name="ICU sort keys made once per name, then sorted",
                 note="the array sort that CString::sorted stands in for")

    keys = make_accented_keys(1000)
    benchlib.row("CString == on 999 pairs of accented file names (unequal), against Python",
                 ours.get("sEqualityUnequalAccented"), benchlib.time_call(lambda: python_unequal_equality(keys)),
                 reference_name="Python str ==")
    names = make_names(NAME_COUNT)
    benchlib.row("sort of 10^5 names by name, against Python", sort,
                 benchlib.time_call(lambda: sorted(names, key=str.casefold)),
                 reference_name="Python sorted() with a casefold key", note="Python orders by code point, no collation")


if __name__ == "__main__":
    main()
